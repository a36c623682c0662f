#pragma once

#include "foundation/MessageTypes.h"
#include "foundation/RecordMode.h"
#include "masterdata/ListDefinition.h"
#include "masterdata/ListStore.h"
#include "rights/AdminGuard.h"
#include "store/DataStore.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"

#include <QList>
#include <QObject>
#include <QStringList>

// A list window without its widgets (the user and the department window):
// the entry fields of one record, the adding and editing flags, the toolbar
// states and the field locks (all three following its RecordMode), the
// department list of cmb(0), the list record set and the grid's rows it
// fills, and every operation behind the toolbar.
// What tells the two windows apart is their ListDefinition. The window shows what
// this holds and hands the user's typing and clicks to it.
class ListForm : public QObject {
    Q_OBJECT
public:
    // The keys the toolbar states set, in toolbar order ("h" is never enabled).
    static const QStringList &toolbarKeys();

    // How a save ended.
    enum class SaveOutcome {
        Saved,
        IdTaken, // a new record's id is stored already
        Changed, // the record shown was changed by another program since: nothing was written
        Failed,  // the reason has been shown
    };

    // The records live in the program's main store; the list is printed
    // through its report store; rights are those of the logged-in user.
    ListForm(const ListDefinition &definition, ProgramStore &store, const UserSession &user,
             QObject *parent = nullptr);
    ~ListForm() override;

    const ListDefinition &definition() const { return definition_; }
    const ListStore &store() const { return store_; }
    // Where the messages go; without one they are dropped (questions answer No).
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }

    int fieldCount() const { return static_cast<int>(fields_.size()); }
    QString text(int field) const { return fields_.at(field); }
    // What the user typed; the window already shows it, so nothing is announced.
    // A locked field refuses every change, however it came: false, and the
    // window shows the field's text again.
    bool setText(int field, const QString &text);
    // The fields take typing while a record is written; the id of a record
    // being corrected never does.
    bool isReadOnly(int field) const { return !mode_.writing() || (field == 0 && mode_.editing()); }
    // While a record is written, what depends on editable fields is enabled (the set-password button).
    bool fieldsUnlocked() const { return mode_.writing(); }
    bool isEnabled(const QString &key) const { return mode_.isEnabled(key); }
    RecordMode::Mode mode() const { return mode_.mode(); }
    bool adding() const { return mode_.adding(); }
    bool editing() const { return mode_.editing(); }
    // The id the shown record was read with: a correction is written to
    // that record, whatever txt(0) holds. Empty when no record is shown.
    QString shownId() const { return shownId_; }

    // The entries of cmb(0): each department as its id, a blank and its name.
    const QStringList &comboItems() const { return comboItems_; }

    // The grid's data rows (grid rows 1..n), each with its cells from column 0.
    const QList<QStringList> &rows() const { return rows_; }
    // Whether a list record set exists: not before the list was loaded, nor
    // ever for a user without the right to search.
    bool hasList() const { return hasList_; }
    // True once the opening sequence has run, whatever it met.
    bool isLoaded() const { return loaded_; }

    // Opening the window: the initial state, the department list and, with
    // the right to search, the full list in the grid.
    void load();

    void clearFields();
    // Back to the initial mode (the search found nothing, or was left), or
    // to browsing: the toolbar and the field locks follow.
    void toInitialMode();
    void toBrowsing();
    // Refills cmb(0)'s entries from DeptInfo; the text in the box stays. Throws DbError.
    void fillDepartments();
    // Opens the list record set with the full-table query. Throws DbError.
    void openList();
    // Refills the grid from the list record set, from its current row to its
    // end (ShowUser / ShowDept). A failure is shown as a warning.
    void showList();

    // The search: opens the rows whose column lies between the two texts
    // (compared as text, both ends included), ordered by id. With rows, they
    // become the list record set; the grid is not refilled yet. Returns the
    // row count. Throws DbError.
    int runSearch(const QString &column, const QString &from, const QString &to);

    // Writes the entry fields: a new record while adding, a correction of
    // the shown one while editing, written only over the record as it was
    // shown (Changed otherwise).
    SaveOutcome saveRecord();
    // Deletes the shown record, the row of that id, when it still is as
    // shown. Throws DbError.
    ListStore::Written deleteRecord(const QString &id);
    // Copies the grid's rows to the report store and asks for the report viewer.
    void printList();

    // A click on a grid row; row 0 is the header row.
    void chooseRow(int row);
    // A toolbar click, dispatched on the button's key (see toolbar()).
    void clickToolbar(const QString &key);

    // The toolbar's operations.
    void search();
    void addNew();
    void editRecord();
    void save();
    void giveUp();
    void deleteShown();
    // 离开: the window closes (and asks queryClose first).
    void leave();
    // Before the window closes (离开, its close box, the main window
    // closing): while adding or editing, asks whether to save what was
    // typed. True when the window may close: nothing was pending, the work
    // was saved, or the user chose to drop it; false for 取消 or a failed save.
    bool queryClose();

Q_SIGNALS:
    // The fields, locks or toolbar changed.
    void changed();
    // cmb(0)'s entries changed.
    void comboChanged();
    // The grid was cut back to its header row.
    void listCleared();
    // Row k of n was added to rows() while the grid fills.
    void rowAdded(int k, int n);
    // The fill of the grid ended.
    void listFilled();
    void loaded();
    // The window opens its search dialog, the report viewer, closes.
    void searchRequested();
    void reportRequested(const QString &reportId);
    void closeRequested();
    // The delete of the user with that id was refused (the logged-in user, or
    // the last who can manage users and rights); nothing was deleted.
    void deleteRefused(AdminGuard::Verdict why, const QString &id);

private:
    // A toolbar key: its name, the modes it is enabled in, and what a click
    // does (nothing when null). A new key is one more row of toolbar().
    struct ToolbarKey {
        QString name;
        RecordMode::Modes enabledIn;
        void (ListForm::*click)();
    };
    static const QList<ToolbarKey> &toolbar();
    static QList<RecordMode::Key> toolbarModes();

    MsgBox::Answer say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons = MsgBox::Buttons::Ok,
                       const QString &title = {});
    void warn(const QString &text) { say(text, MsgBox::Icon::Warning); }
    // CheckRight; a refusal or a failed look-up is shown. True when allowed.
    bool allowed(const QString &rightColumn, const QString &refusal);
    void fillGrid();
    SaveOutcome writeRecord();
    // Re-runs the list's query and refills the grid; a failure is shown.
    void requeryAndShow();
    // After a department was added, changed or deleted: every open list
    // window refills its department list.
    void departmentsChanged();
    // Another program changed the shown record: what it holds now, for the
    // message, and the fields showing it (the grid follows).
    QString storedNow(const QString &id);
    void showStored(const QString &id);

    const ListDefinition &definition_;
    ListStore store_;
    Connection &reportConn_;
    const UserSession &user_;
    QStringList fields_;
    RecordMode mode_{toolbarModes()};
    bool loaded_ = false;
    QString shownId_;
    QStringList shownValues_; // fields 1.. of the shown record as they were stored
    QStringList changedTo_;   // fields 1.. as another program stored them since
    QStringList comboItems_;
    RecordSet list_;
    bool hasList_ = false;
    QList<QStringList> rows_;
    QList<QStringList> storedRows_; // fields 1.. of each grid row as stored
    MsgBox::Presenter presenter_;
};
