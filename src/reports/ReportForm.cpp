/*
 * Looks up a report's template path and title in REPORTINFO, opens the template through the engine
 * and writes a changed choice back. load() and restoreDefaultFormat() set the startup and the
 * current template to the same path, openTemplate() moves only the current one, and closing()
 * compares the two to decide whether to ask. Store errors are caught here and become messages that
 * go through say(), so callers see an empty text or false instead of an exception.
 */
#include "reports/ReportForm.h"

#include "foundation/AppHome.h"
#include "foundation/ProductSettings.h"
#include "store/DataStore.h"
#include "store/RecordHelpers.h"

#include <cmath>

namespace {

const QString newLine = QStringLiteral("\n");

QString tip() {
    return QStringLiteral("提示");
}

// The statement as a person reads it: the bound report number in its place.
QString statementText(const RecordHelpers::Statement &st) {
    // For display only: the queries themselves bind their parameters. Each value takes the place
    // of the first mark left, with its quotes doubled, so the id A'1 reads 'A''1'.
    QString text = st.sql;
    for (const QVariant &v : st.params) {
        const int mark = text.indexOf(QLatin1Char('?'));
        if (mark < 0)
            break;
        QString literal = v.toString();
        literal.replace(QLatin1Char('\''), QStringLiteral("''"));
        text.replace(mark, 1, QLatin1Char('\'') + literal + QLatin1Char('\''));
    }
    return text;
}

// Both look-ups and the failure message take the statement from here, so the message shows the
// query that was run.
RecordHelpers::Statement lookupStatement(const QString &id) {
    return RecordHelpers::BuildSelectSql(QStringLiteral("REPORTINFO"), QStringLiteral("R_NO"), id);
}

// r_chk read as a number; throws DbError when it holds none.
double checkNumber(const QVariant &value) {
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        throw DbError(0, QStringLiteral("报表信息中 r_chk 的值为空，不是数字。"));
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        throw DbError(0, QStringLiteral("报表信息中 r_chk 的值“%1”不是数字。").arg(text));
    return number;
}

} // namespace

// Only a reference to the connection is kept, so it must outlive the form.
ReportForm::ReportForm(const Connection &conn, QObject *parent) : QObject(parent), conn_(conn) {}

QString ReportForm::defaultFormatFolder() {
    return AppHome::filePath(QStringLiteral("Report/"));
}

// Signals the change first, so that listeners can show the present state before the message
// appears. Without a presenter a question is answered No, which means that nothing is stored
// unasked.
MsgBox::Answer ReportForm::say(const QString &text, const QString &title, MsgBox::Icon icon,
                               MsgBox::Buttons buttons) {
    Q_EMIT changed();
    if (!presenter_)
        return buttons == MsgBox::Buttons::Ok ? MsgBox::Answer::Ok : MsgBox::Answer::No;
    return presenter_({text, title, icon, buttons});
}

QString ReportForm::messageTitle() const {
    // The caption is still empty when the first look-up of load() fails.
    return caption_.isEmpty() ? ProductSettings::title() : caption_;
}

void ReportForm::lookupFailed(const QString &id, const QString &description) {
    say(QStringLiteral("无法读取报表“%1”的设置：").arg(id) + description + newLine +
            QStringLiteral("查询语句：") + statementText(lookupStatement(id)),
        messageTitle(), MsgBox::Icon::Warning);
}

void ReportForm::load() {
    startupTemplate_ = templateOf(AppHome::filePath(QStringLiteral("rpt/")), reportId_);
    // Equal paths mean that closing() has nothing to ask until another template is opened.
    currentTemplate_ = startupTemplate_;
    caption_ = titleOf(reportId_);
    Q_EMIT changed();
    showTemplate(startupTemplate_);
}

bool ReportForm::showTemplate(const QString &file) {
    QString reason;
    bool opened = false;
    // An empty path comes from an unknown report, a failed look-up or an empty r_path.
    if (file.isEmpty())
        reason = QStringLiteral("报表编号“%1”没有指定报表格式文件。").arg(reportId_);
    else if (!engine_)
        reason = QStringLiteral("报表引擎不可用。");
    else
        opened = engine_->open(file, &reason);
    if (!opened) {
        say(QStringLiteral("打开文件：") + file + newLine + reason, messageTitle(), MsgBox::Icon::Warning);
        return false;
    }
    Q_EMIT changed();
    return true;
}

// Joins defPath and r_name without a separator, so defPath has to end in a slash. With r_chk 0 and
// r_name a.rpt, the folder x/ gives x/a.rpt; with r_chk 1, r_path is returned as it stands and
// defPath is ignored.
QString ReportForm::templateOf(const QString &defPath, const QString &id) {
    try {
        const RecordHelpers::Statement st = lookupStatement(id);
        const RecordSet rs = conn_.open(st.sql, st.params);
        if (rs.recordCount() == 0)
            return {};
        const double chk = checkNumber(RecordHelpers::NullToStr(rs, QStringLiteral("r_chk")));
        if (chk != 0)
            return RecordHelpers::NullToStr(rs, QStringLiteral("r_path")).toString();
        return defPath + RecordHelpers::NullToStr(rs, QStringLiteral("r_name")).toString();
    } catch (const DbError &e) {
        lookupFailed(id, e.description());
        return {};
    }
}

QString ReportForm::titleOf(const QString &id) {
    try {
        const RecordHelpers::Statement st = lookupStatement(id);
        const RecordSet rs = conn_.open(st.sql, st.params);
        if (rs.recordCount() == 0)
            return {};
        const QVariant desc = rs.value(QStringLiteral("R_DESC"));
        // Thrown to the catch below, so a null title is reported in the same way as a store error.
        if (desc.isNull())
            throw DbError(0, QStringLiteral("报表信息中 R_DESC 的值为空（Null）。"));
        return desc.toString();
    } catch (const DbError &e) {
        lookupFailed(id, e.description());
        return {};
    }
}

bool ReportForm::storeTemplate(const QString &id, int chk, const QString &path) {
    try {
        const int changed = conn_.execute(
            QStringLiteral("update REPORTINFO set r_chk = ?, r_path = ? where R_NO = ?"), {chk, path, id});
        // When no row has this report number, the result is false and no message is shown.
        return changed > 0;
    } catch (const DbError &e) {
        say(QStringLiteral("报表格式设置没有保存：") + newLine + e.description(), messageTitle(),
            MsgBox::Icon::Warning);
        return false;
    }
}

bool ReportForm::setStartupTemplate(const QString &fileName, const QString &id) {
    return storeTemplate(id, 1, fileName);
}

bool ReportForm::useFolderTemplate(const QString &id) {
    // With r_chk 0, templateOf() builds the path from r_name again.
    return storeTemplate(id, 0, QString(QLatin1String("")));
}

void ReportForm::openTemplate(const QString &chosenFile) {
    if (chosenFile.isEmpty())
        return;
    // Only a template that is shown becomes the current one: closing never
    // offers a file that could not be opened as the startup template.
    if (!showTemplate(chosenFile))
        return;
    currentTemplate_ = chosenFile;
    // showTemplate() signalled before the current template was set, so listeners need this second
    // signal to see the new path.
    Q_EMIT changed();
}

void ReportForm::restoreDefaultFormat() {
    if (say(QStringLiteral("真的需要设置默认报表格式吗？"), caption_, MsgBox::Icon::Question,
            MsgBox::Buttons::YesNo) != MsgBox::Answer::Yes)
        return;
    if (!useFolderTemplate(reportId_))
        return;
    say(QStringLiteral("设置成功！"), ProductSettings::title(), MsgBox::Icon::None);
    // Read again only after the store has changed, because templateOf() depends on the r_chk just
    // written.
    startupTemplate_ = templateOf(defaultFormatFolder(), reportId_);
    currentTemplate_ = startupTemplate_;
    Q_EMIT changed();
    showTemplate(startupTemplate_);
}

void ReportForm::closing() {
    if (currentTemplate_ == startupTemplate_)
        return;
    const QString question = QStringLiteral("需要将报表") + newLine + currentTemplate_ + newLine +
                             QStringLiteral("存为下次启动报表格式?") + newLine +
                             QStringLiteral("需要选择是,反之则选择否.");
    if (say(question, tip(), MsgBox::Icon::Question, MsgBox::Buttons::YesNo) != MsgBox::Answer::Yes)
        return;
    // On false the success message is left out; storeTemplate() has already reported a store
    // error.
    if (setStartupTemplate(currentTemplate_, reportId_))
        say(QStringLiteral("设置成功!"), tip(), MsgBox::Icon::Information);
}

bool ReportForm::reload() {
    return showTemplate(currentTemplate_);
}
