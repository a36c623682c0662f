#include "app/gui/WindowRegistry.h"

#include <QList>

namespace {
QList<WindowRegistry::Entry> &entries() {
    static QList<WindowRegistry::Entry> list;
    return list;
}
} // namespace

void WindowRegistry::add(const QString &caption, const QString &objectName, Factory create) {
    remove(caption);
    entries().append({caption, objectName, std::move(create)});
}

void WindowRegistry::remove(const QString &caption) {
    entries().removeIf([&](const Entry &e) { return e.caption == caption; });
}

const WindowRegistry::Entry *WindowRegistry::find(const QString &caption) {
    for (const Entry &e : entries()) {
        if (e.caption == caption)
            return &e;
    }
    return nullptr;
}
