#pragma once

#include "foundation/MessageTypes.h"
#include "foundation/RecordMode.h"
#include "orders/Order.h"
#include "orders/OrderStore.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QStringList>

// The 任务单 window without its widgets: the list of orders (planned dates,
// state, a text to find) with what each has delivered, the order shown or
// typed in the boxes, the mode (RecordMode: the toolbar and the boxes'
// locks follow it and the shown order's state), and every operation behind
// the toolbar: new, copy, correct, save, give up, pause, resume, finish,
// cancel, print. The window shows what this holds and hands typing and clicks
// to it.
class OrderForm : public QObject {
    Q_OBJECT
public:
    // The window caption, the title of its messages, and its function panel entry.
    static QString Caption() { return QStringLiteral("任务单"); }
    // The function code its rights are kept under.
    static QString FunctionCode() { return QStringLiteral("out03"); }
    // The report of REPORTINFO that prints an order, and the table of the report store it reads.
    static QString ReportId() { return QStringLiteral("Order"); }
    static QString ReportTable() { return QStringLiteral("OrderSheet"); }
    // The toolbar keys, in toolbar order ("h" is never enabled).
    static const QStringList &ToolbarKeys();
    // The captions of the list's columns.
    static const QStringList &Headers();

    // The list's choice of states: 未结束 (待发, 进行中, 暂停), 全部, then each state.
    struct StateChoice {
        QString name;
        QList<Order::State> states; // empty: all
    };
    static const QList<StateChoice> &StateChoices();

    OrderForm(ProgramStore &store, const UserSession &user, QObject *parent = nullptr);

    const OrderStore &store() const { return store_; }
    // Where the messages go; without one they are dropped (questions answer No).
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }

    // The boxes: the order shown or being typed.
    const Order &order() const { return order_; }
    QString text(int field) const { return order_[field]; }
    // What the user typed, cut to what the box keeps; a locked box keeps its
    // text, however the change came: false, and the window shows it again.
    bool setText(int field, const QString &text);
    // The planned date as the date box shows it; not valid when the stored text is no date.
    QDate plannedDate() const { return order_.plannedDate(); }
    void setPlannedDate(const QDate &date);
    // The boxes take typing while an order is written; the number never does.
    bool isReadOnly(int field) const { return field == Order::Number || !mode_.writing(); }
    // The part of a text that the box keeps (its length counted in characters as a person counts them).
    static QString Fitted(int field, const QString &text);
    // The shown order's state, who set it and when ("暂停　admin　2026-12-15 10:20"); empty while none is
    // shown.
    QString StateLine() const;
    // What the shown order's tickets delivered ("计划 120 方　已送 36 方　剩余 84 方　3 车　最后发车 10:40").
    QString ProgressLine() const;
    const std::optional<OrderStore::Progress> &progress() const { return progress_; }

    RecordMode::Mode mode() const { return mode_.mode(); }
    bool adding() const { return mode_.adding(); }
    bool editing() const { return mode_.editing(); }
    // By the mode, and for the state keys by the shown order's state.
    bool isEnabled(const QString &key) const;
    // The first box of a new order that is still empty, for the cursor.
    int firstEmptyField() const;

    // The list's choices; they count at the next 查询.
    QDate fromDate() const { return from_; }
    QDate toDate() const { return to_; }
    int stateChoice() const { return stateChoice_; }
    QString findText() const { return find_; }
    void setFromDate(const QDate &date) { from_ = date; }
    void setToDate(const QDate &date) { to_ = date; }
    void setStateChoice(int choice) { stateChoice_ = choice; }
    void setFindText(const QString &text) { find_ = text; }
    // The orders listed, with their progress, and the grid's rows (one per order, as shown).
    const QList<OrderStore::Listed> &listed() const { return listed_; }
    QList<QStringList> Rows() const;
    // Counts the lists read, so that the grid is filled once for each.
    int listNumber() const { return listNumber_; }
    // The grid row (1..) of the shown order; 0 when it is not listed.
    int shownRow() const;
    // What the list shows, in one line.
    QString ListDescription() const;

    // Opening the window: orders planned from yesterday to a week ahead that
    // are not over, listed with the right to search.
    void Load();
    // 查询: the list by the choices. False when nothing could be listed (said).
    bool RunList();
    // A click on a grid row (1..; 0 is the header row) shows that order; while
    // one is being written, asks first (as closing the window does).
    void RowClick(int gridRow);
    // A toolbar click, dispatched on the button's key.
    void ToolbarClick(const QString &key);

    void AddNew();
    void CopyOrder();
    void EditOrder();
    void Save();
    void GiveUp();
    void Pause() { changeState(OrderStore::Action::Pause); }
    void Resume() { changeState(OrderStore::Action::Resume); }
    void Finish() { changeState(OrderStore::Action::Finish); }
    void Cancel() { changeState(OrderStore::Action::Cancel); }
    void Print();
    void Leave();
    // Before the window closes: while an order is written, asks whether to
    // save it. True when the window may close.
    bool QueryClose();

Q_SIGNALS:
    // The boxes, the mode or the toolbar changed.
    void changed();
    void reportRequested(const QString &reportId);
    void closeRequested();

private:
    struct ToolbarKey {
        QString name;
        RecordMode::Modes enabledIn;
        void (OrderForm::*click)();
    };
    static const QList<ToolbarKey> &toolbar();
    static QList<RecordMode::Key> toolbarModes();

    MsgBox::Answer say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons = MsgBox::Buttons::Ok,
                       const QString &title = {});
    void warn(const QString &text) { say(text, MsgBox::Icon::Warning); }
    // CheckRight; a refusal or a failed look-up is shown. True when allowed.
    bool allowed(const QString &rightColumn, const QString &refusal = QStringLiteral("无权限操作。"));
    // Shows the stored order of that number with its progress (Browsing);
    // false when it is gone or cannot be read (said).
    bool show(const QString &number);
    void clear();
    void search();
    // The list by the choices, the right to search already granted.
    bool listNow();
    void changeState(OrderStore::Action action);
    QString problemText(const Order::Check &check) const;
    // Re-reads the list by the choices it was read with; a failure is said.
    void requery();

    ProgramStore &programStore_;
    OrderStore store_;
    const UserSession &user_;
    Order order_;
    std::optional<OrderStore::Progress> progress_;
    RecordMode mode_{toolbarModes()};
    QDate from_;
    QDate to_;
    int stateChoice_ = 0;
    QString find_;
    bool hasList_ = false;
    OrderStore::Filter listedBy_;
    QList<OrderStore::Listed> listed_;
    int listNumber_ = 0;
    MsgBox::Presenter presenter_;
};
