#pragma once

#include "foundation/MessageTypes.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"
#include "summary/DeliverySummary.h"
#include "summary/SummaryExport.h"
#include "tickets/TicketCursor.h"
#include "tickets/TicketStore.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The delivery summary window without its widgets: the production-date
// range, the grouping, the summary the grid shows with its total row, and
// the operations behind the toolbar (汇总, the tickets of a group, export,
// print). The window shows what this holds and hands the user's choices to it.
class SummaryForm : public QObject {
    Q_OBJECT
public:
    enum class ExportFormat { Csv, Xlsx };

    // The window caption, the title of its messages, and its function panel entry.
    static QString caption() { return QStringLiteral("送货汇总"); }
    // The function code its rights are kept under.
    static QString functionCode() { return QStringLiteral("out02"); }
    // The report of REPORTINFO that prints the summary, and the table of the
    // report store that it prints: the summary by order has one of its own.
    static QString reportId(DeliverySummary::Grouping grouping = DeliverySummary::Grouping::Day) {
        return grouping == DeliverySummary::Grouping::Order ? QStringLiteral("OrderSum")
                                                            : QStringLiteral("OutSum");
    }
    static QString reportTable(DeliverySummary::Grouping grouping = DeliverySummary::Grouping::Day) {
        return reportId(grouping);
    }
    // The toolbar keys, in toolbar order ("h" is never enabled).
    static const QStringList &toolbarKeys();
    // The captions of the number columns, after the key columns.
    static const QStringList &numberCaptions();
    // By order, after those: the order's plan, what all its trucks delivered and what remains.
    static const QStringList &orderCaptions();

    // A date typed into a date box: eight digits as yyyymmdd, or year, month
    // and day with "-", "/" or "." between them ("2026-12-05", "2026/12/5").
    // None when the text is no such date (20261232, 202612, 2026-13-01).
    static std::optional<QDate> typedDate(const QString &text);

    // The summary and its tickets are read from the program's main store and
    // printed through its report store; rights are those of the logged-in user.
    SummaryForm(ProgramStore &store, const UserSession &user, QObject *parent = nullptr);

    // Where the messages go; without one they are dropped.
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }
    // Shows tickets in the ticket window (the window sets it).
    void setTicketViewer(std::function<void(TicketCursor)> viewer) { ticketViewer_ = std::move(viewer); }

    QDate fromDate() const { return from_; }
    QDate toDate() const { return to_; }
    DeliverySummary::Grouping grouping() const { return grouping_; }
    // The person's choices; the grid keeps what it shows until the next 汇总.
    void setFromDate(const QDate &date) { from_ = date; }
    void setToDate(const QDate &date) { to_ = date; }
    void setGrouping(DeliverySummary::Grouping grouping) { grouping_ = grouping; }

    // The grid: the captions, the rows of the groups and then the total row
    // ("合计"), as shown. Before the first summary: the captions of the chosen
    // grouping and no rows.
    QStringList headers() const;
    // The columns before the numbers: the keys, and by order the order's fields.
    int keyColumns() const;
    QList<QStringList> rows() const;
    bool hasSummary() const { return summary_.has_value(); }
    const DeliverySummary::Summary &summary() const { return *summary_; }
    // Counts the summaries made, so that the grid is filled once for each.
    int summaryNumber() const { return summaryNumber_; }
    // What the grid shows, in one line ("2026-12-01 至 2026-12-31　按月　3 组　25 张送货单").
    QString description() const;
    // The row of the grid the person chose: 1.. the groups, then the total row; 0 none.
    void setCurrentRow(int gridRow) { currentRow_ = gridRow; }
    int currentRow() const { return currentRow_; }

    bool isEnabled(const QString &key) const;

    // Opening the window: from the first of this month to today, by day, an empty grid.
    void load();
    // 汇总: the summary of the chosen range and grouping. False when there is
    // none to show (a refusal, dates out of order, a store failure; said).
    bool run();
    // The tickets of grid row gridRow (a group, or every ticket of the range
    // on the total row), only those whose volume is no number when
    // uncountedOnly, go to the ticket window.
    void openTickets(int gridRow, bool uncountedOnly);

    // The file name offered for an export ("送货汇总_20261201-20261231_按月.csv").
    QString defaultFileName(ExportFormat format) const;
    // Writes the grid; says what happened. False when nothing was written.
    bool exportTo(ExportFormat format, const QString &file);
    // What an export writes: the grid, with numbers as numbers.
    SummaryExport::Table exportTable() const;
    // Copies the grid to the report store and asks for the report viewer.
    void print();

    // A toolbar click, dispatched on the button's key.
    void clickToolbar(const QString &key);

Q_SIGNALS:
    // The dates, the grouping, the grid or the toolbar changed.
    void changed();
    // The window asks for the file (through the file dialog) and calls exportTo.
    void exportRequested(SummaryForm::ExportFormat format);
    void reportRequested(const QString &reportId);
    void closeRequested();

private:
    MsgBox::Answer say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons = MsgBox::Buttons::Ok);
    // CheckRight; a refusal or a failed look-up is shown. True when allowed.
    bool allowed(const QString &rightColumn);
    // Whether the person may open the ticket window (its panel entry is theirs).
    bool mayOpenTickets();
    bool haveRows();
    QString rangeText() const;

    const Connection &conn_;
    Connection &reportConn_;
    const UserSession &user_;
    TicketStore tickets_;
    QDate from_;
    QDate to_;
    DeliverySummary::Grouping grouping_ = DeliverySummary::Grouping::Day;
    std::optional<DeliverySummary::Summary> summary_;
    int currentRow_ = 0;
    int summaryNumber_ = 0;
    MsgBox::Presenter presenter_;
    std::function<void(TicketCursor)> ticketViewer_;
};
