#pragma once

#include "foundation/MessageTypes.h"
#include "foundation/RecordMode.h"
#include "store/UserSession.h"
#include "tickets/Ticket.h"
#include "tickets/TicketCursor.h"
#include "tickets/TicketFields.h"
#include "tickets/TicketOrders.h"
#include "tickets/TicketPrinting.h"
#include "tickets/TicketStore.h"

#include <QDate>
#include <QObject>
#include <QStringList>

#include <optional>

// The ticket window without its widgets: the ticket in the 25 data boxes and
// the date picker, the mode (RecordMode: adding, editing, the toolbar states
// and the field locks follow it), the browsing cursor and every operation
// behind the toolbar.
// Tickets are read and written through the ticket store it is given. The
// window shows what this holds and hands the user's typing to it.
class TicketForm : public QObject {
    Q_OBJECT
public:
    static constexpr int BoxCount = TicketFields::BoxCount; // txt(0) .. txt(24)
    static constexpr int MaxCharacters = Ticket::MaxCharacters;

    // The window caption, the title of its messages.
    static QString caption() { return QStringLiteral("打印送货单"); }
    // The caption of a data box ("单据编号", "公司名称", "混凝土标号", ...).
    static QString boxCaption(int box) { return Ticket::BoxCaption(box); }
    // The fourteen keys the toolbar states set, in the order they are set
    // (the rows of toolbar() that RecordMode knows).
    static const QStringList &toolbarKeys();
    // Every key of the toolbar, those above and the three added beside
    // them (预览, 历史, 同上), in toolbar order.
    static const QStringList &keys();
    // 预览 stands beside 打印 and is enabled whenever 打印 is.
    static QString previewKey() { return QStringLiteral("preview"); }
    // 历史 shows the shown ticket's corrections and prints: enabled while a
    // stored ticket is shown and nothing is being added or changed.
    static QString historyKey() { return QStringLiteral("hist"); }

    // Tickets are read from and written to the store on that connection.
    // Tickets are read and written on conn, in the name of the logged-in user.
    TicketForm(const Connection &conn, const UserSession &user, QObject *parent = nullptr);

    const TicketStore &store() const { return store_; }
    // The user the tickets are written and printed for.
    const UserSession &user() const { return user_; }

    // Where the messages go; without one they are dropped.
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }

    // The ticket the boxes and the date picker show (its production date
    // empty while the picker shows no date).
    const Ticket &ticket() const { return ticket_; }
    QString text(int box) const { return ticket_.box(box); }
    // What the user typed, pasted or had set otherwise, cut to what the box
    // keeps (fitted); nothing is announced: the window compares and shows it.
    // A read-only box keeps its text, however the change came.
    void setText(int box, const QString &text) {
        if (!isReadOnly(box)) {
            ticket_.box(box) = fitted(box, text);
            afterTyping(box);
        }
    }
    // The part of a text that the box keeps: plain (PlainText::kept, no
    // control character) and, but for the number, at most MaxCharacters.
    static QString fitted(int box, const QString &text);
    // The date picker's value; not valid while it shows no date (see below).
    QDate date() const { return date_; }
    void setDate(const QDate &date);
    // The stored production date of the shown ticket when it is not a date:
    // the date picker shows this text in place of a date.
    QString unreadableDate() const { return unreadableDate_; }
    // False while the boxes show a ticket that could not be read whole: it
    // can then be neither corrected nor printed (更新 and 打印 stay off).
    bool shownWhole() const { return !unreadable_; }
    // True while the boxes show a ticket head whose body is not in the store:
    // it is told as damage and cannot be printed; 更新 gives it a body.
    bool headOnly() const { return headOnly_; }

    // The boxes take typing while a ticket is written; a box of a field the
    // clerk does not type (txt(0), the number) never does.
    bool isReadOnly(int box) const { return !TicketFields::OfBox(box).typed() || !mode_.writing(); }
    bool isEnabled(const QString &key) const;
    RecordMode::Mode mode() const { return mode_.mode(); }
    bool adding() const { return mode_.adding(); }
    bool editing() const { return mode_.editing(); }
    // Adding or editing: the boxes the clerk types in take typing.
    bool writing() const { return mode_.writing(); }

    // The browsing cursor: the tickets found, and the one shown. The end of
    // a search replaces it (showSearchResult), as does setCursor (a cursor
    // moved elsewhere, shown by the next step).
    const TicketCursor &cursor() const { return cursor_; }
    void setCursor(TicketCursor cursor) { cursor_ = std::move(cursor); }

    // Opening the window: the initial mode, the date picker on today.
    void load();

    void clearFields();
    // Back to the initial mode (the search found nothing, or was left), or
    // to browsing: the toolbar and the box locks follow.
    void toInitialMode();
    void toBrowsing();

    // Browsing (each shows a failure as a warning and ends).
    void showFirst();
    void showPrevious();
    void showNext();
    void showLast();
    // Shows the current ticket of the cursor, as much of it as can be read.
    // Throws DbError when not all of it could be read.
    void showTicketRow();

    // The end of 查询 in the search dialog, once the dialog closed: the found
    // tickets become the browsing cursor and the first is shown; when nothing
    // was found, "没有查询到数据" and the initial toolbar. Returns the number found.
    int showSearchResult(TicketCursor found);
    // Tickets another window chose (the delivery summary's groups), shown as
    // the end of a search shows them. Refused with a message while a ticket
    // is being added or changed, so that nothing typed is lost: then false.
    bool browseTickets(TicketCursor found);
    // The search dialog's caption, the title of what it says.
    static QString searchCaption() { return QStringLiteral("查询送货单"); }

    // 查询: browsing, the boxes emptied, and the window opens its search dialog.
    void search();
    // 打印, 预览, 历史 and 离开: the window prints, shows the preview, shows
    // the history, closes. What is printed and previewed is the ticket as
    // stored at that moment (checkStored): when the boxes showed something
    // else, they show it now, and 打印 asks first.
    void print();
    void preview();
    void history();
    void leave();

    // The steps behind the window's 打印 and 预览 (after print and preview
    // showed the stored ticket; TicketPrinting) and its 历史: each says what
    // came of it, and the window puts that into words.
    // The shown ticket on paper, journalled as a print of the version shown.
    TicketPrinting::PrintResult printShown(TicketPaper &paper) const;
    // What its preview shows beside its texts.
    TicketPrinting::PreviewResult previewShown() const;
    // Whether the user may see its history: the 查询 right of the ticket
    // function (TicketHistory::openTo).
    enum class HistoryAccess {
        Open,
        NotAllowed,
        Failed, // the rights could not be read (lastFailure)
    };
    HistoryAccess checkHistoryAccess();

    // The state of the stored ticket the boxes were read from (its texts
    // and when it was saved; who saved it and its number once a print or
    // a correction read them): a correction is written only over it, and a
    // print is journalled as a print of it. Empty while no ticket is shown.
    const TicketHistory::Version &shownVersion() const { return shown_; }
    // Before a print or a preview: the shown ticket as it is stored now.
    enum class StoredCheck {
        Shown,      // the boxes show it
        Corrected,  // another program corrected it since it was shown: the boxes show it now
        Unsaved,    // the boxes showed text that was never saved (an edit given up): they show it now
        Unreadable, // it is stored, but not whole: the boxes show what can be read
        Gone,       // it is no longer stored
        Failed,     // it could not be read: lastFailure() says why
    };
    StoredCheck checkStored();

    // 同上 (same pour), beside 存档 and 放弃: enabled while a new ticket is typed.
    static QString samePourKey() { return QStringLiteral("same"); }
    // The boxes of a pour, which 同上 fills: 公司名称, 混凝土标号, 石料颗粒,
    // 水泥种类, 塌落度, 添加剂, 施工单位, 工地名称, 施工部位, 搅拌楼, 浇注方式,
    // 日期, 配比单号, 操作员, 级配监督员. The truck's own (车号, 驾驶员, 立方米,
    // the four times, the signature) and the running total are not among them.
    static const QList<int> &pourBoxes();
    // 同上: fills the pour boxes that still hold what 新增 put there from the
    // ticket the window showed last before 新增 (browsed to, or saved here),
    // or, when it showed none since it opened, from the last ticket saved
    // from this PC on this store. With no such ticket, or one that cannot be
    // read whole, it says so and changes nothing: then false.
    bool samePour();
    // The ticket 同上 takes its values from (its number); empty when none.
    QString samePourSource() const;
    // The last ticket saved from this PC on the store of the connection: its
    // number, kept in this PC's lastticket.txt by every save of a new ticket
    // (keepLastSavedHere); empty when none.
    static QString lastSavedHere(const Connection &conn);
    // False and why (in Chinese) when the file cannot be written; it then
    // keeps the ticket it named before.
    static bool keepLastSavedHere(const Connection &conn, const QString &number, QString *error);

    // The running total 连此车累计砼量 of a new ticket: proposed (the stored
    // tickets of its pour plus this one, TicketStore::pourTotal) whenever
    // its 立方米, 施工单位, 工地名称, 施工部位 or production date change and
    // the total can be taken; taken again by the save, under the numbering
    // lock. Once the clerk changes the box, what they typed stays and is
    // stored as typed; a box they empty counts as not typed: the proposal
    // comes back when they leave it (boxLeft) or change the volume or the
    // pour, and the save takes the total. A total that would not fit the
    // box (MaxCharacters) is not proposed, and the save refuses it.
    bool totalTyped() const { return totalTyped_; }
    // The window tells when the cursor leaves a box.
    void boxLeft(int box);
    // The stored tickets of the pour whose 立方米 is no number, left out of
    // the proposed total.
    qint64 uncountedInTotal() const { return uncounted_; }
    // What the window shows beside the total: the tickets left out, or why
    // no total could be taken; empty text when there is nothing to say.
    QString totalNote() const;

    // 任务单 (a ticket from an order), beside 同上: enabled while a ticket is
    // written, and in the initial mode, where it starts a new one as 新增
    // does; the window then opens its order picker (orderPickRequested).
    static QString orderKey() { return QStringLiteral("order"); }
    void pickOrder();
    // How many days before and after the production date the picker looks.
    static constexpr int OrderDaysAround = 1;
    // The orders the picker offers: those planned from the day before the
    // production date to the day after, 待发 or 进行中, each with what its
    // trucks delivered. None, and *failure says why, when they cannot be read.
    QList<TicketOrder> orderChoices(QString *failure) const;
    // Ties the ticket to the order of that number, read from the store: the
    // pour boxes the clerk has not typed in take its values (as 同上 fills
    // them: while adding, those that still hold what 新增 or the order chosen
    // before put there; while correcting, the empty ones), and the running
    // total follows it. An order that is 暂停, 完成 or 取消, or gone, is
    // refused with a message and nothing changes: then false.
    bool tieToOrder(const QString &number);
    // 不属于任务单: the ticket belongs to no order; the boxes keep their texts.
    void untie();
    // A new ticket already tied to an order (the dispatch board's rows): as
    // 新增 and tieToOrder. Refused with a message while a ticket is being
    // written, so that nothing typed is lost: then false.
    bool startFromOrder(const QString &number);
    // The order the ticket is tied to, as last read with its progress (the
    // trucks stored, not the one typed); none while it is tied to none.
    const std::optional<TicketOrder> &tiedOrder() const { return tied_; }
    // The orders tickets are tied to, given by the program (the orders
    // feature); without them 任务单 stays off.
    void setOrders(const TicketOrders *orders) { store_.setOrders(orders); }
    bool hasOrders() const { return store_.orders() != nullptr; }

    // The stored values the box offers for the typed text (TicketStore::
    // offers); none while the box is read-only or the store cannot answer.
    QStringList offers(int box, const QString &typed) const;
    // The order in which Enter goes through the boxes, the order of the
    // printed ticket row by row: 公司名称, the production date (-1), then
    // 混凝土标号 ... 客户收货签名/盖章. The number box is never typed in.
    static const QList<int> &enterOrder();
    // The first box of that order that can be typed in and is empty (the
    // cursor goes there after 新增 and 同上); -1 when there is none.
    int firstEmptyBox() const;

    // Writing.
    void addNew();
    void editTicket();
    void save();
    void giveUp();
    // Writes the shown ticket: a new one (it takes the next number into
    // txt(0) in the same unit as its insert) or a correction, written only
    // over the version shown (Changed and Gone otherwise). A failure of
    // the store is not shown here: lastFailure() says why, and save tells it once.
    TicketStore::SaveOutcome saveTicket();
    // Whether a save's outcome leaves the ticket stored (in the store, or in
    // the journal that a restore replays).
    static bool leavesStored(TicketStore::SaveOutcome outcome) {
        return outcome == TicketStore::SaveOutcome::Saved ||
               outcome == TicketStore::SaveOutcome::NotJournalled ||
               outcome == TicketStore::SaveOutcome::StoreDamaged;
    }
    QString lastFailure() const { return lastFailure_; }
    // The number of a ticket whose last save may or may not have been stored
    // (the server's connection broke at the commit); empty when there is none.
    // The next 存档 looks it up first (also right after the failure), so that
    // a ticket is never stored twice: found as it was sent, it is shown as
    // saved; not found, the save goes on.
    QString unsureNumber() const { return unsure_ ? unsure_->sent.number : QString(); }

    // Before the window closes (离开, its close box, the main window
    // closing): while adding or editing, asks whether to save the ticket.
    // True when the window may close: nothing was pending, the ticket was
    // saved, or the user chose to drop it; false for 取消 or a failed save.
    bool queryClose();

    // A toolbar click, dispatched on the button's key; a disabled button does nothing.
    void clickToolbar(const QString &key);

Q_SIGNALS:
    // The boxes, locks, date or toolbar changed.
    void changed();
    // The window opens the search dialog, prints the shown ticket, shows its
    // print preview, closes.
    void searchRequested();
    void printRequested();
    void previewRequested();
    void historyRequested();
    void closeRequested();
    // The window opens the order picker (pickOrder).
    void orderPickRequested();

private:
    // A toolbar key: its name, the modes it is enabled in, what a click
    // does (nothing when null), what else it needs to be enabled (nothing
    // more when null), and whether the toolbar states of RecordMode set it
    // (the fourteen keys; 预览, 历史 and 同上 came later). A new key is one
    // more row of toolbar() and its button in the window.
    struct ToolbarKey {
        QString name;
        RecordMode::Modes enabledIn;
        void (*click)(TicketForm &form);
        bool (TicketForm::*enabledWhen)() const = nullptr;
        bool stateKey = true;
    };
    static const QList<ToolbarKey> &toolbar();
    static const ToolbarKey *toolbarKey(const QString &name);
    // A stored ticket is shown (its number is in the box).
    bool showsTicket() const { return !ticket_.number.isEmpty(); }
    // The shown ticket is read whole, its body with its head.
    bool printable() const { return !unreadable_ && !headOnly_; }
    static QList<RecordMode::Key> toolbarModes();

    MsgBox::Answer say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons = MsgBox::Buttons::Ok,
                       const QString &title = caption());
    void clearTexts();
    // After the user changed a box: the running total follows.
    void afterTyping(int box);
    void proposeTotal();
    void setUnreadable(bool unreadable);
    // The boxes show a stored version (as much of it as was read).
    void showVersion(TicketHistory::Version version, const QStringList &problems, bool headOnly = false);
    // 打印 and 预览: whether the shown ticket, checked against the store,
    // is to be put on paper (printing: asked when it was not what the
    // boxes showed) or previewed.
    bool confirmStored(bool printing);
    void moveAndShow(void (TicketCursor::*move)());
    // What a save that stored the ticket without its confirmation says: not
    // in the journal, or kept there from a damaged store file.
    void sayStoredUnconfirmed(TicketStore::SaveOutcome result);
    // Looks up the ticket of a save whose outcome is unknown and says what
    // was found: right after that save (`justFailed`), or at the next 存档.
    // True when the next 存档 goes on to save the ticket: it was not stored.
    bool settleUnsureSave(bool justFailed);
    // The stored ticket found by settleUnsureSave, shown as a save shows it;
    // what the clerk typed since the save stays, to be saved as a correction.
    void showUnsureSaveStored(const Ticket &sent, bool added);
    // A new ticket saved, but not kept in lastticket.txt (notKeptHere_): told.
    void sayNotKeptHere();
    // 上笔 and 下笔: one step towards an end; past it, the end ticket and the message.
    void stepAndShow(void (TicketCursor::*move)(), bool (TicketCursor::*beyond)() const,
                     void (TicketForm::*toEnd)(), const QString &atEnd);
    TicketStore store_;
    const UserSession &user_;
    TicketCursor cursor_;
    Ticket ticket_;
    QDate date_;
    QString unreadableDate_;
    bool unreadable_ = false;
    bool headOnly_ = false;
    RecordMode mode_{toolbarModes()};
    MsgBox::Presenter presenter_;
    QString lastFailure_;
    TicketHistory::Version shown_;   // the stored version the boxes were read from
    TicketHistory::Version changed_; // the one stored instead, after a refused correction
    QString notKeptHere_;            // why the saved ticket is not in lastticket.txt
    struct UnsureSave {
        Ticket sent; // as the save sent it, numbered
        QString savedAt;
        bool added = true;
    };
    std::optional<UnsureSave> unsure_;
    // 同上 and the running total.
    QString lastShown_;  // the ticket shown last (browsed to, or saved), by number
    QString pourSource_; // lastShown_ when 新增 was pressed
    Ticket started_;     // the boxes as 新增 left them
    QString proposedTotal_;
    bool totalTyped_ = false;
    qsizetype totalTooLong_ = 0; // the length of a total that does not fit its box
    qint64 uncounted_ = 0;
    QString totalFailure_;
    // The order the ticket is tied to, and the one whose values filled the boxes.
    std::optional<TicketOrder> tied_;
    std::optional<TicketOrder> filledFrom_;
    QString refusedState_; // the order's state, for a save refused as OrderClosed
    // Reads the tied order's progress anew (none when the ticket has no order).
    void readTiedOrder();
    // Before 存档 of a ticket going onto an order: the order read again;
    // false when the clerk answered 否 to the question of a truck past the
    // plan, or the order takes no ticket (told).
    bool confirmOrder();
    // What a save refused for the order (OrderClosed, OrderGone) says.
    void sayOrderRefused(TicketStore::SaveOutcome outcome, const QString &state);
    // Whether a save puts the ticket onto an order it was not on.
    bool goesOntoOrder() const;
};
