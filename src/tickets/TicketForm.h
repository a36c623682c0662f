#pragma once

#include "foundation/MessageTypes.h"
#include "foundation/RecordMode.h"
#include "store/UserSession.h"
#include "tickets/Ticket.h"
#include "tickets/TicketCursor.h"
#include "tickets/TicketStore.h"

#include <QDate>
#include <QObject>
#include <QStringList>

// The ticket window without its widgets: the ticket in the 25 data boxes and
// the date picker, the mode (RecordMode: adding, editing, the toolbar states
// and the field locks follow it), the browsing cursor and every operation
// behind the toolbar.
// Tickets are read and written through the ticket store it is given. The
// window shows what this holds and hands the user's typing to it.
class TicketForm : public QObject {
    Q_OBJECT
public:
    static constexpr int BoxCount = Ticket::BoxCount; // txt(0) .. txt(24)
    // txt(1) .. txt(24) keep at most this many characters, counted as a
    // person counts them (a character outside the basic plane is one).
    static constexpr int MaxCharacters = 80;

    // The window caption, the title of its messages.
    static QString Caption() { return QStringLiteral("打印送货单"); }
    // The caption of a data box ("单据编号", "公司名称", "混凝土标号", ...).
    static QString BoxCaption(int box) { return Ticket::BoxCaption(box); }
    // The fourteen keys the toolbar states set, in the order they are set
    // (the rows of toolbar()).
    static const QStringList &ToolbarKeys();
    // 预览 stands beside 打印 and is enabled whenever 打印 is.
    static QString PreviewKey() { return QStringLiteral("preview"); }
    // 历史 shows the shown ticket's corrections and prints: enabled while a
    // stored ticket is shown and nothing is being added or changed.
    static QString HistoryKey() { return QStringLiteral("hist"); }
    bool historyAvailable() const { return !adding() && !editing() && !ticket_.number.isEmpty(); }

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
    // keeps (Fitted); nothing is announced: the window compares and shows it.
    // A read-only box keeps its text, however the change came.
    void setText(int box, const QString &text) {
        if (!isReadOnly(box))
            ticket_.box(box) = Fitted(box, text);
    }
    // The part of a text that the box keeps.
    static QString Fitted(int box, const QString &text);
    // The date picker's value; not valid while it shows no date (see below).
    QDate date() const { return date_; }
    void setDate(const QDate &date);
    // The stored production date of the shown ticket when it is not a date:
    // the date picker shows this text in place of a date.
    QString unreadableDate() const { return unreadableDate_; }
    // False while the boxes show a ticket that could not be read whole: it
    // can then be neither corrected nor printed (更新 and 打印 stay off).
    bool shownWhole() const { return !unreadable_; }

    // The boxes take typing while a ticket is written; txt(0), the number, never does.
    bool isReadOnly(int box) const { return box == 0 || !mode_.writing(); }
    bool isEnabled(const QString &key) const;
    RecordMode::Mode mode() const { return mode_.mode(); }
    bool adding() const { return mode_.adding(); }
    bool editing() const { return mode_.editing(); }

    // The browsing cursor; the search dialog replaces it.
    TicketCursor rs_out;

    // Opening the window: the initial mode, the date picker on today.
    void Load();

    void ClearFields();
    // Back to the initial mode (the search found nothing, or was left), or
    // to browsing: the toolbar and the box locks follow.
    void ToolbarIni();
    void ToolbarBrowse();

    // Browsing (each shows a failure as a warning and ends).
    void RsFirst();
    void RsPrev();
    void RsNext();
    void RsLast();
    // Shows the current ticket of rs_out, as much of it as can be read.
    // Throws DbError when not all of it could be read.
    void ShowTicketRow();

    // The end of 查询 in the search dialog, once the dialog closed: the found
    // tickets become the browsing cursor and the first is shown; when nothing
    // was found, "没有查询到数据" and the initial toolbar. Returns the number found.
    int ShowSearchResult(TicketCursor found);
    // Tickets another window chose (the delivery summary's groups), shown as
    // the end of a search shows them. Refused with a message while a ticket
    // is being added or changed, so that nothing typed is lost: then false.
    bool BrowseTickets(TicketCursor found);
    // The search dialog's caption, the title of what it says.
    static QString SearchCaption() { return QStringLiteral("查询送货单"); }

    // 查询: browsing, the boxes emptied, and the window opens its search dialog.
    void Search();
    // 打印, 预览 and 离开: the window prints, shows the preview, closes.
    void Print();
    void Preview();
    void Leave();

    // Writing.
    void AddNew();
    void EditTicket();
    void Save();
    void GiveUp();
    // Writes the shown ticket: a new one (it takes the next number into
    // txt(0) in the same unit as its insert) or a correction. A failure of
    // the store is not shown here: lastFailure() says why, and Save tells it once.
    TicketStore::SaveOutcome SaveTicket();
    QString lastFailure() const { return lastFailure_; }

    // Before the window closes (离开, its close box, the main window
    // closing): while adding or editing, asks whether to save the ticket.
    // True when the window may close: nothing was pending, the ticket was
    // saved, or the user chose to drop it; false for 取消 or a failed save.
    bool QueryClose();

    // A toolbar click, dispatched on the button's key; a disabled button does nothing.
    void ToolbarClick(const QString &key);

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

private:
    // A toolbar key: its name, the modes it is enabled in, and what a click
    // does (nothing when null). A new key is one more row of toolbar() and
    // its button in the window.
    struct ToolbarKey {
        QString name;
        RecordMode::Modes enabledIn;
        void (TicketForm::*click)();
    };
    static const QList<ToolbarKey> &toolbar();
    static QList<RecordMode::Key> toolbarModes();

    MsgBox::Answer say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons = MsgBox::Buttons::Ok,
                       const QString &title = Caption());
    void setUnreadable(bool unreadable);
    void moveAndShow(void (TicketCursor::*move)());
    // 上笔 and 下笔: one step towards an end; past it, the end ticket and the message.
    void stepAndShow(void (TicketCursor::*move)(), bool (TicketCursor::*beyond)() const,
                     void (TicketForm::*toEnd)(), const QString &atEnd);
    TicketStore store_;
    const UserSession &user_;
    Ticket ticket_;
    QDate date_;
    QString unreadableDate_;
    bool unreadable_ = false;
    RecordMode mode_{toolbarModes()};
    MsgBox::Presenter presenter_;
    QString lastFailure_;
};
