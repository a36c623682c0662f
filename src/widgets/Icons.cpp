/*
 * Turns a command id, an image key or a function name into a resource path and fetches the icon
 * through one cache keyed by that path. A command without a picture of its own gets the module
 * icon; an unknown key or name gets a null icon.
 */
#include "widgets/Icons.h"

#include <QFile>
#include <QHash>

namespace {
QIcon load(const QString &name) {
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    // A missing file is cached as a null icon too, so its path is tested only once.
    if (it == cache.end())
        it = cache.insert(name, QFile::exists(name) ? QIcon(name) : QIcon());
    return *it;
}
} // namespace

QIcon Icons::command(int id) {
    const QString own = QStringLiteral(":/icons/cmd-%1.svg").arg(id);
    return QFile::exists(own) ? load(own) : load(QStringLiteral(":/icons/cmd-module.svg"));
}

QIcon Icons::tool(const QString &key) {
    return load(QStringLiteral(":/icons/tool-%1.svg").arg(key));
}

QIcon Icons::function(const QString &name) {
    static const QHash<QString, QString> files{
        {QStringLiteral("用户设置"), QStringLiteral("fn-user")},
        {QStringLiteral("部门设置"), QStringLiteral("fn-dept")},
        {QStringLiteral("权限设置"), QStringLiteral("fn-rights")},
        {QStringLiteral("打印送货"), QStringLiteral("fn-tickets")},
        {QStringLiteral("送货汇总"), QStringLiteral("fn-summary")},
        {QStringLiteral("任务单"), QStringLiteral("fn-orders")},
        {QStringLiteral("调度看板"), QStringLiteral("fn-board")},
        {QStringLiteral("外观设置"), QStringLiteral("fn-style")},
    };
    // An unlisted name gives empty text here and returns before a path is built from it.
    const QString file = files.value(name.trimmed());
    return file.isEmpty() ? QIcon() : load(QStringLiteral(":/icons/%1.svg").arg(file));
}
