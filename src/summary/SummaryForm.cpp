/*
 * Holds the delivery summary's state and rules apart from its widgets: it runs the query for a
 * date range and grouping, keeps the result in summary_, and derives the grid, the export table
 * and the printed rows from that result. load() sets the dates that run() insists on. Rows are
 * numbered as in the grid, with the captions at 0, the groups from 1 and the total last. Toolbar
 * keys enter through clickToolbar(), messages leave through say(), and work for the window, such
 * as a file dialog or a report, is requested by signal.
 */
#include "summary/SummaryForm.h"

#include "foundation/TypedDate.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "reports/ReportStore.h"
#include "rights/UserRights.h"
#include "store/DataStore.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

using DeliverySummary::Grouping;

namespace {

const QString dateForm = QStringLiteral("yyyyMMdd");

QString shownDate(const QString &yyyymmdd) {
    return DeliverySummary::KeyText(Grouping::Day, yyyymmdd);
}

} // namespace

const QStringList &SummaryForm::toolbarKeys() {
    // SummaryWindow::refresh() expects a button for each of these keys, so a key added here needs
    // a button in buildToolbar().
    static const QStringList keys =
        QStringLiteral("srch tickets uncounted csv xlsx print out").split(QLatin1Char(' '));
    return keys;
}

const QStringList &SummaryForm::orderCaptions() {
    static const QStringList captions{QStringLiteral("计划方量"), QStringLiteral("累计已送"),
                                      QStringLiteral("剩余方量")};
    return captions;
}

const QStringList &SummaryForm::numberCaptions() {
    // The order is shared: rows() and exportTable() supply their values in it, and the window
    // finds the uncounted column as keyColumns() + 2.
    static const QStringList captions{QStringLiteral("送货单数"), QStringLiteral("立方米(M3)"),
                                      QStringLiteral("未计数量")};
    return captions;
}

// Store and user are held by reference, so both must outlive the form. The dates stay invalid, and
// run() refuses, until load() or the setters give them.
SummaryForm::SummaryForm(ProgramStore &store, const UserSession &user, QObject *parent)
    : QObject(parent), conn_(store.data()), reportConn_(store.reports()), user_(user),
      tickets_(store.data()) {}

std::optional<QDate> SummaryForm::typedDate(const QString &text) {
    return TypedDate::read(text);
}

// Emits changed() first, so the window is up to date before a message appears over it. Without a
// presenter the answer is Ok, not Yes, so exportTo() leaves an existing file unreplaced.
MsgBox::Answer SummaryForm::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons) {
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::Answer::Ok;
    return presenter_({text, caption(), icon, buttons});
}

bool SummaryForm::allowed(const QString &rightColumn) {
    try {
        if (UserRights::CheckRight(conn_, user_, functionCode(), rightColumn))
            return true;
        say(QStringLiteral("无权限操作。"), MsgBox::Icon::Warning);
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
    return false;
}

bool SummaryForm::mayOpenTickets() {
    try {
        if (tickets_.shownTo(user_.userId))
            return true;
        say(QStringLiteral("您没有“打印送货”的权限，不能查看送货单。"), MsgBox::Icon::Warning);
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
    }
    return false;
}

QStringList SummaryForm::headers() const {
    // The summary's own grouping wins over the chosen one, so the captions still fit the rows
    // after the user picks another grouping and before the next run().
    const Grouping shown = summary_ ? summary_->grouping : grouping_;
    return DeliverySummary::KeyCaptions(shown) + DeliverySummary::OrderFieldCaptions(shown) +
           numberCaptions() + (shown == Grouping::Order ? orderCaptions() : QStringList());
}

int SummaryForm::keyColumns() const {
    const Grouping shown = summary_ ? summary_->grouping : grouping_;
    return static_cast<int>(DeliverySummary::KeyCaptions(shown).size() +
                            DeliverySummary::OrderFieldCaptions(shown).size());
}

namespace {

// A group's key columns as shown: its keys, and by order the order's fields.
QStringList keyTexts(Grouping grouping, const DeliverySummary::Group &g) {
    QStringList texts;
    for (const QString &key : g.keys)
        texts << DeliverySummary::KeyText(grouping, key);
    // value(f) gives an empty text for a missing field, which keeps the numbers that follow under
    // their captions.
    if (grouping == Grouping::Order) {
        for (int f = 0; f < DeliverySummary::OrderFieldCaptions(grouping).size(); ++f)
            texts << g.order.fields.value(f);
    }
    return texts;
}

// By order, a group's plan, delivery and remainder: empty for the tickets without an order.
QVariantList orderNumbers(Grouping grouping, const DeliverySummary::Group &g, bool hasOrder) {
    if (grouping != Grouping::Order)
        return {};
    // A missing value becomes an empty text rather than 0, which would read as a real volume.
    const auto rounded = [](std::optional<double> v) {
        return v ? QVariant(DeliverySummary::RoundedVolume(*v)) : QVariant(QString());
    };
    if (!hasOrder)
        return {QString(), QString(), QString()};
    return {rounded(g.order.planned), DeliverySummary::RoundedVolume(g.order.delivered),
            rounded(g.order.remaining())};
}

QStringList asTexts(const QVariantList &values) {
    QStringList texts;
    // Volumes arrive as doubles and get the grid's volume format; the blanks pass through
    // unchanged.
    for (const QVariant &v : values)
        texts << (v.typeId() == QMetaType::Double ? DeliverySummary::VolumeText(v.toDouble()) : v.toString());
    return texts;
}

} // namespace

QList<QStringList> SummaryForm::rows() const {
    QList<QStringList> shown;
    if (!summary_ || summary_->groups.isEmpty())
        return shown;
    const Grouping grouping = summary_->grouping;
    const auto numbers = [grouping](const DeliverySummary::Group &g, bool hasOrder) {
        return QStringList{QString::number(g.tickets), DeliverySummary::VolumeText(g.volume),
                           QString::number(g.uncounted)} +
               asTexts(orderNumbers(grouping, g, hasOrder));
    };
    // By order, an empty first key marks the group of tickets without an order, whose plan columns
    // stay blank.
    for (const DeliverySummary::Group &g : summary_->groups)
        shown << keyTexts(grouping, g) + numbers(g, !g.keys.value(0).isEmpty());
    // The label is padded to the key columns so that the sums line up: with the five that print()
    // names by order, 合计 is followed by four blanks.
    QStringList total{QStringLiteral("合计")};
    while (total.size() < keyColumns())
        total << QString();
    shown << total + numbers(summary_->total(), true);
    return shown;
}

QString SummaryForm::rangeText() const {
    if (!summary_)
        return {};
    return QStringLiteral("%1 至 %2").arg(shownDate(summary_->from), shownDate(summary_->to));
}

QString SummaryForm::description() const {
    if (!summary_)
        return QStringLiteral("选择生产日期和汇总方式，然后点“汇总”。");
    const DeliverySummary::Group total = summary_->total();
    QString text = QStringLiteral("%1　%2　%3 组　%4 张送货单")
                       .arg(rangeText(), DeliverySummary::GroupingName(summary_->grouping))
                       .arg(summary_->groups.size())
                       .arg(total.tickets);
    if (total.uncounted > 0)
        text += QStringLiteral("，其中 %1 张的立方米不是数字，未计入（见“未计数量”）").arg(total.uncounted);
    return text;
}

bool SummaryForm::isEnabled(const QString &key) const {
    if (key == QLatin1String("srch") || key == QLatin1String("out"))
        return true;
    // clickToolbar() uses this same test, so a key sent while its button is disabled does nothing.
    if (toolbarKeys().contains(key))
        return summary_ && !summary_->groups.isEmpty();
    return false; // "h"
}

void SummaryForm::load() {
    const QDate today = Clock::today();
    from_ = QDate(today.year(), today.month(), 1);
    to_ = today;
    grouping_ = Grouping::Day;
    summary_.reset();
    currentRow_ = 0;
    // No summary was made, but the window refills its grid only on a new number, and the old rows
    // have to go.
    ++summaryNumber_;
    Q_EMIT changed();
}

bool SummaryForm::run() {
    if (!allowed(QStringLiteral("FunSrch")))
        return false;
    if (!from_.isValid() || !to_.isValid()) {
        say(QStringLiteral("请选择起始日期和终止日期。"), MsgBox::Icon::Warning);
        return false;
    }
    if (from_ > to_) {
        say(QStringLiteral("起始日期（%1）晚于终止日期（%2），请重新选择。")
                .arg(from_.toString(QStringLiteral("yyyy-MM-dd")),
                     to_.toString(QStringLiteral("yyyy-MM-dd"))),
            MsgBox::Icon::Warning);
        return false;
    }
    try {
        // If Run throws, summary_ is not assigned and the grid goes on showing the previous
        // result.
        summary_ = DeliverySummary::Run(conn_, from_.toString(dateForm), to_.toString(dateForm), grouping_);
    } catch (const DbError &e) {
        say(QStringLiteral("汇总失败：\n") + e.description(), MsgBox::Icon::Warning);
        return false;
    }
    currentRow_ = 0;
    ++summaryNumber_;
    Q_EMIT changed();
    // An empty result is kept all the same: the grid shows captions alone, and rangeText() can
    // name the range asked for.
    if (summary_->groups.isEmpty()) {
        say(QStringLiteral("生产日期 %1 之间没有送货单。").arg(rangeText()), MsgBox::Icon::Information);
        return false;
    }
    return true;
}

void SummaryForm::openTickets(int gridRow, bool uncountedOnly) {
    if (!summary_ || gridRow < 1 || gridRow > summary_->groups.size() + 1)
        return; // the header row, or nothing shown
    // With three groups, rows 1 to 3 give index 0 to 2, row 4 gives -1, and row 5 was turned away
    // above.
    const int group = gridRow <= summary_->groups.size() ? gridRow - 1 : -1; // -1: the total row
    const DeliverySummary::Group counts = group >= 0 ? summary_->groups.at(group) : summary_->total();
    // The counts held in the summary settle this before rights or the database are asked.
    if (uncountedOnly && counts.uncounted == 0) {
        say(QStringLiteral("这里没有立方米不是数字的送货单。"), MsgBox::Icon::Information);
        return;
    }
    if (!mayOpenTickets())
        return;
    TicketCursor found;
    try {
        found = DeliverySummary::Tickets(conn_, *summary_, group, uncountedOnly);
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
        return;
    }
    // The tickets were read anew just now, so a group counted by run() may have none left.
    if (found.count() == 0) {
        say(QStringLiteral("这些送货单已不在数据库中，请重新汇总。"), MsgBox::Icon::Warning);
        return;
    }
    if (ticketViewer_)
        ticketViewer_(std::move(found));
}

bool SummaryForm::haveRows() {
    if (summary_ && !summary_->groups.isEmpty())
        return true;
    say(QStringLiteral("没有汇总数据，请先点“汇总”。"), MsgBox::Icon::Warning);
    return false;
}

QString SummaryForm::defaultFileName(ExportFormat format) const {
    if (!summary_)
        return {};
    return QStringLiteral("%1_%2-%3_%4.%5")
        .arg(caption(), summary_->from, summary_->to, DeliverySummary::GroupingName(summary_->grouping),
             format == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
}

SummaryExport::Table SummaryForm::exportTable() const {
    SummaryExport::Table table;
    table.headers = headers();
    table.sheetName = caption();
    if (!summary_)
        return table;
    table.title = QStringLiteral("%1 %2 %3")
                      .arg(caption(), rangeText(), DeliverySummary::GroupingName(summary_->grouping));
    const Grouping grouping = summary_->grouping;
    // Counts are wrapped as qlonglong, one of the types that isNumber() in SummaryExport.cpp
    // recognises, so they become numeric cells.
    const auto numbers = [grouping](const DeliverySummary::Group &g, bool hasOrder) {
        return QVariantList{QVariant::fromValue<qlonglong>(g.tickets),
                            DeliverySummary::RoundedVolume(g.volume),
                            QVariant::fromValue<qlonglong>(g.uncounted)} +
               orderNumbers(grouping, g, hasOrder);
    };
    for (const DeliverySummary::Group &g : summary_->groups) {
        QVariantList row;
        for (const QString &text : keyTexts(grouping, g))
            row << text;
        table.rows << row + numbers(g, !g.keys.value(0).isEmpty());
    }
    QVariantList total{QStringLiteral("合计")};
    while (total.size() < keyColumns())
        total << QString();
    table.rows << total + numbers(summary_->total(), true);
    return table;
}

bool SummaryForm::exportTo(ExportFormat format, const QString &file) {
    if (file.isEmpty())
        return false; // the file dialog was closed without a file
    QString target = file;
    const QString suffix = format == ExportFormat::Csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    // "sum" becomes "sum.csv" and "sum.txt" becomes "sum.txt.csv", while "sum.CSV" stays as it is.
    // The name tested for existence below is thus the one written.
    if (!target.endsWith(suffix, Qt::CaseInsensitive))
        target += suffix;
    // The file dialog asked about the name chosen; this is the file written.
    const QFileInfo existing(target);
    // A read-only file raises no question, since the writer refuses it anyway and its reason is
    // then the one message.
    if (existing.isFile() && !AppHome::isReadOnlyFile(target) &&
        say(QStringLiteral("文件“%1”已存在，要替换它吗？").arg(QDir::toNativeSeparators(target)),
            MsgBox::Icon::Question, MsgBox::Buttons::YesNo) != MsgBox::Answer::Yes)
        return false;
    QString reason;
    const SummaryExport::Table table = exportTable();
    const bool written = format == ExportFormat::Csv ? SummaryExport::WriteCsv(table, target, &reason)
                                                     : SummaryExport::WriteXlsx(table, target, &reason);
    if (!written) {
        say(reason, MsgBox::Icon::Warning);
        return false;
    }
    say(QStringLiteral("已导出到文件：%1").arg(target), MsgBox::Icon::Information);
    return true;
}

void SummaryForm::print() {
    // haveRows() goes first: it ensures that summary_ is set and that printed has a last row
    // below.
    if (!haveRows() || !allowed(QStringLiteral("FunPrint")))
        return;
    QList<QStringList> printed;
    const int keys = keyColumns();
    const Grouping grouping = summary_->grouping;
    QStringList columns;
    if (grouping == Grouping::Order) {
        // A column for each of the grid's.
        printed = rows();
        // The names follow the cell order of rows(): five key columns, three numbers, three order
        // volumes.
        columns =
            QStringLiteral("OrderNo Contractor Site Part Grade Tickets Volume Uncounted Planned Delivered "
                           "Remaining")
                .split(QLatin1Char(' '));
    } else {
        // The other groupings print one name column, so the keys are joined: "A" and "B" give "A /
        // B". Empty parts are dropped, which also leaves the total row's label without stray
        // slashes.
        for (QStringList row : rows()) {
            QStringList keyTexts = row.mid(0, keys);
            keyTexts.removeAll(QString());
            printed << (QStringList{keyTexts.join(QStringLiteral(" / "))} + row.mid(keys));
        }
        columns = QStringList{QStringLiteral("GroupName"), QStringLiteral("Tickets"),
                              QStringLiteral("Volume"), QStringLiteral("Uncounted")};
    }
    // The paper says which dates it sums.
    printed.last()[0] = QStringLiteral("合计（%1）").arg(rangeText());
    try {
        // The rows must be in place before the signal, because the report prints from this table;
        // after a failure no report is requested.
        ReportStore::CopyRows(reportConn_, reportTable(grouping), columns, printed);
    } catch (const DbError &e) {
        say(e.description(), MsgBox::Icon::Warning);
        return;
    }
    Q_EMIT reportRequested(reportId(grouping));
}

void SummaryForm::clickToolbar(const QString &key) {
    if (!isEnabled(key))
        return;
    if (key == QLatin1String("srch")) {
        run();
    } else if (key == QLatin1String("tickets") || key == QLatin1String("uncounted")) {
        if (haveRows())
            // Without a chosen row: every ticket of the range (the total row).
            openTickets(currentRow_ > 0 ? currentRow_ : summary_->groups.size() + 1,
                        key == QLatin1String("uncounted"));
    } else if (key == QLatin1String("csv") || key == QLatin1String("xlsx")) {
        // The right is asked for before the signal, so a refusal comes before the file dialog.
        if (haveRows() && allowed(QStringLiteral("FunPrint")))
            Q_EMIT exportRequested(key == QLatin1String("csv") ? ExportFormat::Csv : ExportFormat::Xlsx);
    } else if (key == QLatin1String("print")) {
        print();
    } else if (key == QLatin1String("out")) {
        Q_EMIT closeRequested();
    }
}
