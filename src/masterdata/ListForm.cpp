/*
 * Runs the list window for users or departments without drawing it: state changes leave as
 * signals, and messages go through say() to a presenter. The list is read into rows_ for display
 * and storedRows_ for comparison; chooseRow() copies one row into fields_, shownId_ and
 * shownValues_. Save and delete pass shownValues_ to the store, so a record changed elsewhere is
 * noticed instead of overwritten. mode_ tells which actions apply, and after a write the list is
 * queried again and open forms refill their departments.
 */
#include "masterdata/ListForm.h"

#include "foundation/ProductSettings.h"
#include "reports/ReportStore.h"
#include "rights/UserRights.h"
#include "store/RecordHelpers.h"

#include <QPointer>

using namespace RecordHelpers;

namespace {

const QString noRight = QStringLiteral("无权限操作。");

// Stored text is never null: an empty box stores empty text.
QString textValue(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The list windows open now; each refills its department list when departments change.
QList<ListForm *> &openForms() {
    // Filled by the constructor and emptied by the destructor, so each pointer in it belongs to a
    // living form.
    static QList<ListForm *> forms;
    return forms;
}

} // namespace

// The single table behind the toolbar: toolbarModes() takes the names and the modes from it,
// clickToolbar() the methods. A new button needs one row here.
const QList<ListForm::ToolbarKey> &ListForm::toolbar() {
    using M = RecordMode;
    static const QList<ToolbarKey> keys = {
        {QStringLiteral("srch"), M::Initial | M::Browsing, &ListForm::search},
        {QStringLiteral("add"), M::Initial, &ListForm::addNew},
        {QStringLiteral("print"), M::Browsing, &ListForm::printList},
        {QStringLiteral("edit"), M::Browsing, &ListForm::editRecord},
        {QStringLiteral("del"), M::Browsing, &ListForm::deleteShown},
        {QStringLiteral("save"), M::Writing, &ListForm::save},
        {QStringLiteral("giveup"), M::Browsing | M::Writing, &ListForm::giveUp},
        {QStringLiteral("out"), M::Always, &ListForm::leave},
    };
    return keys;
}

QList<RecordMode::Key> ListForm::toolbarModes() {
    QList<RecordMode::Key> modes;
    for (const ToolbarKey &k : toolbar())
        modes.append({k.name, k.enabledIn});
    return modes;
}

const QStringList &ListForm::toolbarKeys() {
    static const QStringList keys = RecordMode(toolbarModes()).keys();
    return keys;
}

ListForm::ListForm(const ListDefinition &definition, ProgramStore &store, const UserSession &user,
                   QObject *parent)
    : QObject(parent), definition_(definition), store_(store.data(), definition),
      reportConn_(store.reports()), user_(user) {
    // One entry per field from the start, because the other methods index fields_ by field number
    // without checking its size.
    for (int i = 0; i < definition_.fields.size(); ++i) {
        fields_ << QString(QLatin1String(""));
    }
    openForms().append(this);
}

ListForm::~ListForm() {
    openForms().removeAll(this);
}

// Shows a message and returns the answer. Without a presenter nothing is shown and
// MsgBox::unanswered() supplies the answer, so callers need no special case. An empty title
// becomes the window caption.
MsgBox::Answer ListForm::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons,
                             const QString &title) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::unanswered(buttons);
    return presenter_({text, title.isEmpty() ? definition_.caption : title, icon, buttons});
}

// False means the user has already been told why, so callers simply return. A right that cannot be
// checked because of a database error counts as refused.
bool ListForm::allowed(const QString &rightColumn, const QString &refusal) {
    try {
        if (UserRights::CheckRight(store_.connection(), user_, definition_.funCode, rightColumn))
            return true;
        warn(refusal);
    } catch (const DbError &e) {
        warn(e.description());
    }
    return false;
}

// A read-only field keeps its value; the result then says whether the text already matched, so
// setting the same value again still counts as success.
bool ListForm::setText(int field, const QString &text) {
    if (isReadOnly(field))
        return fields_.at(field) == text;
    fields_[field] = text;
    return true;
}

// The steps fail separately: without the departments the list is still tried, and without the
// search right the grid stays empty. loaded() is emitted in each of these cases.
void ListForm::load() {
    clearFields();
    toInitialMode();
    try {
        fillDepartments();
    } catch (const DbError &e) {
        warn(e.description());
    }
    if (allowed(QStringLiteral("FunSrch"), QStringLiteral("您无权限操作！"))) {
        try {
            openList();
            showList();
        } catch (const DbError &e) {
            warn(e.description());
        }
    }
    loaded_ = true;
    Q_EMIT loaded();
}

// The id and the values read with the record are dropped together with the fields, so a later
// write cannot be compared with a record no longer shown. The number of fields stays the same.
void ListForm::clearFields() {
    for (QString &f : fields_)
        f = QString(QLatin1String(""));
    shownId_.clear();
    shownValues_.clear();
    Q_EMIT changed();
}

void ListForm::toInitialMode() {
    mode_.Start();
    Q_EMIT changed();
}

void ListForm::toBrowsing() {
    mode_.Browse();
    Q_EMIT changed();
}

void ListForm::fillDepartments() {
    comboItems_ = store_.departmentEntries();
    Q_EMIT comboChanged();
}

void ListForm::openList() {
    // hasList_ follows the query, so a query that throws does not mark a list as open.
    list_ = store_.list();
    hasList_ = true;
}

// Builds two parallel lists from list_. For user 007, named Li, in department D1 called Lab, the
// first row becomes "1", "007", "Li", "D1 Lab" in rows_ and "Li", "D1" in storedRows_: no row
// number, no id and the bare code. An empty list ends after listCleared(), without listFilled().
// The walk leaves list_ at its end, so it is queried again before the next fill.
void ListForm::fillGrid() {
    rows_.clear();
    storedRows_.clear();
    Q_EMIT listCleared();
    const int n = list_.recordCount();
    if (n <= 0)
        return;
    const int codeField = definition_.departmentField();
    for (int k = 1; !list_.eof(); ++k) {
        QStringList cells, stored;
        cells.reserve(definition_.gridColumns());
        cells << QString::number(k);
        for (int i = 0; i < definition_.fields.size(); ++i) {
            const QString value = NullToStr(list_, definition_.fields[i].column).toString();
            // Field 0 is the id, which is kept apart as shownId_; stored value i - 1 therefore
            // belongs to field i.
            if (i > 0)
                stored << value;
            if (i == codeField)
                cells << value + QLatin1Char(' ') + store_.departmentName(value);
            else
                cells << value;
        }
        rows_.append(cells);
        storedRows_.append(stored);
        // Sent after both appends, so a receiver can already read row k. n only accompanies the
        // signal; the loop itself ends at eof().
        Q_EMIT rowAdded(k, n);
        list_.moveNext();
    }
    Q_EMIT listFilled();
}

void ListForm::showList() {
    try {
        fillGrid();
    } catch (const DbError &e) {
        // The rows read so far stay shown.
        Q_EMIT listFilled();
        warn(e.description());
    }
}

// Returns the number of records found and leaves the grid alone. When nothing is found, the
// previous list stays in place.
int ListForm::runSearch(const QString &column, const QString &from, const QString &to) {
    bool offered = false;
    // Only columns the definition offers reach the store: for the users UserId and UserName pass,
    // while UserDept throws.
    for (const SearchChoice &c : definition_.searchChoices)
        offered = offered || c.column == column;
    if (!offered)
        throw DbError(0, QStringLiteral("不能按“%1”查询。").arg(column));
    RecordSet found = store_.search(column, textValue(from), textValue(to));
    // Counted before the move below, after which found must not be read.
    const int n = found.recordCount();
    if (n > 0) {
        list_ = std::move(found);
        hasList_ = true;
    }
    return n;
}

// Writes the fields as a new record or as a correction, depending on the mode. The values leave
// out the id and follow the field order, the same layout as shownValues_, so the two can be
// compared one by one. A department entry such as "D1 Lab" is reduced to its code first.
ListForm::SaveOutcome ListForm::writeRecord() {
    // A correction goes to the record that was shown, by the id it was read with.
    const QString id = textValue(editing() ? shownId_ : fields_[0]);
    QVariantList values;
    for (int i = 1; i < definition_.fields.size(); ++i) {
        const ListField &f = definition_.fields[i];
        values << textValue(f.departmentCode ? CodeOfItem(fields_[i]) : fields_[i]);
    }
    if (adding()) {
        if (!store_.add(id, values))
            return SaveOutcome::IdTaken;
    } else if (editing()) {
        switch (store_.correct(id, values, shownValues_)) {
        case ListStore::Written::Done:
            shownValues_.clear();
            for (const QVariant &v : std::as_const(values))
                shownValues_ << v.toString(); // the next correction is written over these
            break;
        case ListStore::Written::Changed:
            return SaveOutcome::Changed;
        case ListStore::Written::Gone:
            // Thrown so that saveRecord() reports it like a database error and returns Failed.
            throw DbError(0, definition_.messages.gone.with(id));
        }
    } else {
        return SaveOutcome::Failed; // nothing is being written
    }
    return SaveOutcome::Saved;
}

// Turns exceptions into outcomes for save(). A taken id can show up in two ways, as a false from
// add() or as a refusal by the unique index, and both end as IdTaken. Other errors are shown here
// with the database's own text.
ListForm::SaveOutcome ListForm::saveRecord() {
    try {
        return writeRecord();
    } catch (const DbError &e) {
        // Another program added the same id first: the unique index on the id refused this row.
        if (adding() && e.isUniqueRefusal())
            return SaveOutcome::IdTaken;
        say(e.description(), MsgBox::Icon::None, MsgBox::Buttons::Ok, ProductSettings::title());
        return SaveOutcome::Failed;
    }
}

// If the query fails, the rows already shown stay, because showList() is not reached.
void ListForm::requeryAndShow() {
    if (!hasList_)
        return; // never loaded: the grid stays empty
    try {
        list_.requery();
    } catch (const DbError &e) {
        warn(e.description());
        return;
    }
    showList();
}

void ListForm::departmentsChanged() {
    if (!definition_.keepsDepartments())
        return;
    QList<QPointer<ListForm>> forms;
    // A copy of weak pointers, because the signals and messages in the loop run other code, which
    // may close a form. Its destructor would change openForms() during the walk; here its pointer
    // just becomes null and is skipped. The calling form is in the list too, so its own choice of
    // parent departments is refilled.
    for (ListForm *f : openForms())
        forms << f;
    for (const QPointer<ListForm> &f : forms) {
        if (!f)
            continue;
        try {
            f->fillDepartments();
        } catch (const DbError &e) {
            f->warn(e.description());
        }
    }
}

// Checks the id, writes the record and reports the result. On a taken id, a failure or a conflict
// the user does not give way on, it returns early, so the mode and the typed text stay for another
// try.
void ListForm::save() {
    const QString id = editing() ? shownId_ : fields_[0];
    if (id.trimmed().isEmpty()) {
        warn(definition_.messages.emptyId);
        return;
    }
    if (!mode_.writing()) {
        Q_EMIT changed(); // nothing is being written
        return;
    }
    // Remembered now because mode_.Saved() may change the mode, while the success message still
    // has to tell an addition from a correction.
    const bool added = adding();
    if (!added)
        fields_[0] = shownId_; // the record being corrected
    switch (saveRecord()) {
    case SaveOutcome::Saved:
        break;
    case SaveOutcome::IdTaken:
        warn(definition_.messages.exists.with(id));
        return;
    case SaveOutcome::Changed:
        // Nothing is written over another's change; what was typed stays
        // until the user chooses to see what is stored.
        if (say(definition_.messages.changed.with(id) +
                    QStringLiteral("您的修改没有保存，以免覆盖别人的修改。\n") + storedNow(id) +
                    QStringLiteral(
                        "\n是否显示数据库中现在的内容？\n"
                        "选“是”：显示数据库中的内容，您这次输入的内容不再保留，可再点“更新”重新修改。\n"
                        "选“否”：继续编辑，您输入的内容仍在窗口中。"),
                MsgBox::Icon::Question, MsgBox::Buttons::YesNo) == MsgBox::Answer::Yes) {
            // Writing is ended before the stored record is shown. The result of GiveUp() is not
            // needed, since showStored() fills the fields instead of clearing them; it relies on
            // the values storedNow() fetched for the question.
            mode_.GiveUp();
            showStored(id);
        }
        return;
    case SaveOutcome::Failed:
        warn(QStringLiteral("数据保存出错。"));
        return;
    }
    say((added ? definition_.messages.added : definition_.messages.updated).with(id),
        MsgBox::Icon::Information);
    // Saved() decides whether the record stays in the fields or is cleared away.
    if (mode_.Saved())
        clearFields();
    requeryAndShow();
    departmentsChanged();
    Q_EMIT changed();
}

ListStore::Written ListForm::deleteRecord(const QString &id) {
    return store_.remove(textValue(id), shownValues_);
}

// Besides building the sentence, this fetches the record into changedTo_, which showStored()
// reads; the call must therefore come first. For a user the text might be:
// 数据库中现在是：用户姓名“Li”，所属部门“D1 Lab”。
QString ListForm::storedNow(const QString &id) {
    // The store keeps no record of who changed a user or a department, or
    // when: what it holds now is named instead.
    changedTo_ = store_.values(id);
    QStringList parts;
    const int codeField = definition_.departmentField();
    // The second condition ends the loop early when the store returns fewer values than there are
    // fields, for instance none.
    for (int i = 1; i < definition_.fields.size() && i - 1 < changedTo_.size(); ++i) {
        QString value = changedTo_[i - 1];
        if (i == codeField && !value.isEmpty())
            value += QLatin1Char(' ') + store_.departmentName(value);
        // Both texts go into one arg() call, so a percent sign with a digit in the header is not
        // taken for the next placeholder.
        parts << QStringLiteral("%1“%2”").arg(definition_.fields[i].header, value);
    }
    return QStringLiteral("数据库中现在是：%1。").arg(parts.join(QStringLiteral("，")));
}

// Puts the values from changedTo_ into the window and makes them the new basis for comparison, so
// the next correction or delete is checked against what the user now sees. Missing values become
// empty text. The mode is left to the caller.
void ListForm::showStored(const QString &id) {
    fields_[0] = id;
    const int codeField = definition_.departmentField();
    for (int i = 1; i < definition_.fields.size(); ++i) {
        const QString value = changedTo_.value(i - 1);
        fields_[i] = i == codeField ? value + QLatin1Char(' ') + store_.departmentName(value) : value;
    }
    shownId_ = id;
    shownValues_ = changedTo_;
    requeryAndShow();
    Q_EMIT changed();
}

// Deletes in stages: the right, the check against the logged-in user, the question, then the
// delete itself. For the user list AdminGuard::Write() runs the delete and can still refuse it;
// the department list goes straight to the store. Each refusal, a "no" and a database error all
// return before the fields are cleared.
void ListForm::deleteShown() {
    if (!allowed(QStringLiteral("FunDel"), noRight))
        return;
    const QString id = fields_[0];
    const bool guarded = definition_.keepsAdministrators();
    // Refusals by the guard leave as a signal with the reason and the id, not as a message from
    // here.
    auto refuse = [&](AdminGuard::Verdict why) {
        Q_EMIT changed();
        Q_EMIT deleteRefused(why, id);
    };
    // The logged-in user is refused before the question.
    if (const auto verdict = guarded ? AdminGuard::MayDelete(user_, id) : AdminGuard::Verdict::Allowed;
        verdict != AdminGuard::Verdict::Allowed) {
        refuse(verdict);
        return;
    }
    if (say(definition_.messages.deleteQuestion.with(id), MsgBox::Icon::Warning, MsgBox::Buttons::YesNo) !=
        MsgBox::Answer::Yes)
        return;
    ListStore::Written written = ListStore::Written::Done;
    try {
        if (!guarded) {
            written = deleteRecord(id);
        } else if (const auto verdict =
                       AdminGuard::Write(store_.connection(), [&] { written = deleteRecord(id); });
                   verdict != AdminGuard::Verdict::Allowed) {
            refuse(verdict);
            return;
        }
        // Only Changed stops here; after Done or Gone the record no longer exists, and both
        // continue to the closing message.
        if (written == ListStore::Written::Changed) {
            // Not what the user chose to delete any more: it is shown as it is now.
            warn(definition_.messages.changed.with(id) + QStringLiteral("没有删除。\n") + storedNow(id) +
                 QStringLiteral("\n窗口现在显示数据库中的内容，如仍要删除，请再点“删除”。"));
            showStored(id);
            return;
        }
    } catch (const DbError &e) {
        warn(e.description());
        return;
    }
    // Shown before the fields are cleared, so the deleted record is still visible behind the
    // message.
    say(definition_.messages.deleted.with(id), MsgBox::Icon::Information);
    clearFields();
    toInitialMode();
    requeryAndShow();
    departmentsChanged();
}

// Prints the rows as they stand in the grid, without a new query. mid(1, ...) drops the row
// number: "1", "007", "Li", "D1 Lab" is copied as "007", "Li", "D1 Lab", department name included.
// The report is requested only once the copy has succeeded.
void ListForm::printList() {
    QStringList columns;
    for (const ListField &f : definition_.fields)
        columns << f.column;
    QList<QStringList> copy;
    copy.reserve(rows_.size());
    for (const QStringList &row : rows_)
        copy << row.mid(1, columns.size());
    try {
        ReportStore::CopyRows(reportConn_, definition_.table, columns, copy);
    } catch (const DbError &e) {
        warn(e.description());
        return;
    }
    Q_EMIT reportRequested(definition_.reportId);
}

// Grid rows count from 1, with 0 as the header, so row 2 is rows_[1] and storedRows_[1]. The
// fields get the displayed text, but shownValues_ gets the stored values; taking the cells, with
// names beside the codes, would make an unchanged record look changed.
void ListForm::chooseRow(int row) {
    if (row < 1 || row > rows_.size())
        return; // the header row
    const QStringList &cells = rows_.at(row - 1);
    for (int i = 0; i < fields_.size(); ++i)
        fields_[i] = textValue(cells.value(i + 1));
    shownId_ = fields_[0];
    shownValues_ = storedRows_.value(row - 1);
    toBrowsing();
}

// Only asks for the search dialog; the query itself is made by runSearch().
void ListForm::search() {
    if (allowed(QStringLiteral("FunSrch"), noRight))
        Q_EMIT searchRequested();
}

void ListForm::addNew() {
    if (!allowed(QStringLiteral("FunAdd"), noRight))
        return;
    // Clearing also drops shownId_, so nothing of the record shown before carries over into the
    // new one.
    clearFields();
    mode_.Add();
    Q_EMIT changed();
}

void ListForm::editRecord() {
    if (!allowed(QStringLiteral("FunEdit"), noRight))
        return;
    mode_.Edit(); // the id of the record stays locked
    Q_EMIT changed();
}

// GiveUp() tells whether the fields are to be cleared; otherwise they stay as they are.
void ListForm::giveUp() {
    if (mode_.GiveUp())
        clearFields();
    Q_EMIT changed();
}

void ListForm::leave() {
    Q_EMIT closeRequested();
}

// RecordMode runs the closing dialogue; this form lends it the means to ask, to save and to give
// up, and passes its answer on.
bool ListForm::queryClose() {
    return mode_.QueryClose(
        [this](const MsgBox::Shown &question) { return say(question.text, question.icon, question.buttons); },
        [this] { save(); }, [this] { giveUp(); });
}

// Finds the row by name and calls its method. The modes in the table play no part here, and an
// unknown key is ignored.
void ListForm::clickToolbar(const QString &key) {
    for (const ToolbarKey &k : toolbar()) {
        if (k.name == key) {
            if (k.click)
                (this->*k.click)();
            return;
        }
    }
    // "h" does nothing.
}
