#pragma once

#include "foundation/MessageTypes.h"
#include "orders/BoardSettings.h"
#include "orders/OrderStore.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"

#include <QDateTime>
#include <QFlags>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <optional>

class BoardFeed;
class QThread;

// The dispatch board (调度看板) without its widgets: the open orders of
// today (and of yesterday, for a pour that goes on past midnight), one row
// each with what its trucks delivered, the minutes since its last truck
// left, and its marks: a site waiting longer than the plant's setting for its
// next truck (超时), an order whose remaining volume fits on one truck (末车),
// one whose plan is delivered (已送足). The rows follow the store by
// themselves (BoardFeed, in a thread of its own); the minutes and marks
// follow the clock (Tick). A double click on a row, Enter or 送货单 asks for
// a ticket of that order.
class DispatchBoard : public QObject {
    Q_OBJECT
public:
    // The window caption, the title of its messages, and its function panel entry.
    static QString Caption() { return QStringLiteral("调度看板"); }
    // The function code its rights are kept under.
    static QString FunctionCode() { return QStringLiteral("out04"); }
    // The toolbar keys, in toolbar order ("h" is never enabled).
    static const QStringList &ToolbarKeys();

    enum Column {
        NumberColumn,
        StateColumn,
        MarksColumn, // near the number, where the eye is first
        ContractorColumn,
        SiteColumn,
        PartColumn,
        GradeColumn,
        PlannedColumn,
        DeliveredColumn,
        RemainingColumn,
        TrucksColumn,
        DepartureColumn,
        MinutesColumn,
        ColumnCount
    };
    static const QStringList &Headers();

    enum class Mark {
        Late = 1,      // 超时: the last truck left longer ago than the setting
        LastTruck = 2, // 末车: what remains fits on one truck
        PlanMet = 4,   // 已送足: nothing remains (or more went than planned)
    };
    Q_DECLARE_FLAGS(Marks, Mark)
    static QString MarkText(Mark mark);

    struct Row {
        OrderStore::Listed listed;
        std::optional<int> minutesSince; // since the last truck left; none before one, or a time not read
        Marks marks;
    };

    // The minutes since a truck left: its 发车时间 as typed ("10:40", "1040",
    // "10：40") on its production date (yyyymmdd), until `now`. None for a
    // time that is none, and for one after `now`.
    static std::optional<int> MinutesSince(const QString &date, const QString &departure,
                                           const QDateTime &now);
    // The marks of an order with its progress, by the settings.
    static Marks MarksOf(const OrderStore::Listed &listed, std::optional<int> minutesSince,
                         const BoardSettings::Values &settings);

    // Reads and follows the program's store (on a connection of its own);
    // the rights are those of the logged-in user.
    DispatchBoard(ProgramStore &store, const UserSession &user, QObject *parent = nullptr);
    ~DispatchBoard() override;

    // Where the messages go; without one they are dropped.
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }

    // Opening the board: with the right to search (查询), reads the settings
    // and starts following the store. False (said) without it.
    bool Load();

    const QList<Row> &rows() const { return rows_; }
    // The grid's rows, one per order, as shown.
    QList<QStringList> Rows() const;
    // What a screen reader reads for an order's row: the number and its marks.
    QString RowName(int row) const;
    // Counts what the grid shows anew (readings and ticks), so that it is filled once for each.
    int shownNumber() const { return shownNumber_; }
    // What the board shows, in one line, with what the marks mean.
    QString Description() const;
    // Empty while the board follows the store; otherwise what keeps it from
    // doing so and how old the rows are.
    QString StoreLine() const;
    bool following() const { return failure_.isEmpty(); }
    // Whether the first reading came.
    bool hasRead() const { return lastRead_.isValid(); }
    const BoardSettings::Values &settings() const { return settings_; }

    // The row the person chose: 1.. the rows; 0 none.
    void setCurrentRow(int gridRow) { currentRow_ = gridRow; }
    int currentRow() const { return currentRow_; }
    bool isEnabled(const QString &key) const;

    // The clock moved on: the minutes and marks anew, and the days when the date changed.
    void Tick();
    // 刷新: reads the store and the plant's settings now.
    void Refresh();
    // A ticket of the order of grid row `gridRow` (a double click, Enter, 送货单).
    void StartTicket(int gridRow);
    // 设置 saves the settings typed; with the right to correct (更新).
    // False (said) when they were not saved.
    bool SaveSettings(const QString &minutesText, const QString &loadText);
    // A toolbar click, dispatched on the button's key.
    void ToolbarClick(const QString &key);

Q_SIGNALS:
    // The rows, the marks, the line of the store or the toolbar changed.
    void changed();
    // The ticket window starts a ticket of the order.
    void ticketRequested(const QString &orderNumber);
    // The window shows the settings (BoardSettingsDialog), which calls SaveSettings.
    void settingsRequested();
    void closeRequested();

private:
    MsgBox::Answer say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons = MsgBox::Buttons::Ok);
    bool allowed(const QString &rightColumn, const QString &refusal = QStringLiteral("无权限操作。"));
    void readingDone(bool read, const QList<OrderStore::Listed> &orders, const QString &failure);
    void mark();
    void askForDays();

    ProgramStore &store_;
    const UserSession &user_;
    BoardSettings::Values settings_;
    QList<Row> rows_;
    QDateTime lastRead_;
    QString failure_;
    QDate days_; // the last of the days the feed reads
    int currentRow_ = 0;
    int shownNumber_ = 0;
    bool loaded_ = false;
    QThread *thread_ = nullptr;
    BoardFeed *feed_ = nullptr;
    int commitListener_ = 0;
    QTimer tick_;
    MsgBox::Presenter presenter_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DispatchBoard::Marks)
