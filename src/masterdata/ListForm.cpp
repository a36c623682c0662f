#include "masterdata/ListForm.h"

#include "foundation/ProductSettings.h"
#include "reports/ReportStore.h"
#include "store/RecordHelpers.h"

#include <QPointer>

using namespace RecordHelpers;

namespace {

// Enabled states of the toolbar keys, in the order of ToolbarKeys().
const bool iniStates[] = {true, true, false, false, false, false, false, true};
const bool browseStates[] = {true, false, true, true, true, false, true, true};
const bool editStates[] = {false, false, false, false, false, true, true, true};

const QString noRight = QStringLiteral("无权限操作。");

// Stored text is never null: an empty box stores empty text.
QString textValue(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

// The list windows open now; each refills its department list when departments change.
QList<ListForm *> &openForms() {
    static QList<ListForm *> forms;
    return forms;
}

} // namespace

const QStringList &ListForm::ToolbarKeys() {
    static const QStringList keys =
        QStringLiteral("srch add print edit del save giveup out").split(QLatin1Char(' '));
    return keys;
}

ListForm::ListForm(const ListDefinition &definition, ProgramStore &store, const UserSession &user,
                   QObject *parent)
    : QObject(parent), definition_(definition), store_(store.data(), definition),
      reportConn_(store.reports()), user_(user) {
    for (int i = 0; i < definition_.fields.size(); ++i) {
        fields_ << QString(QLatin1String(""));
        readOnly_ << true;
    }
    setToolbar(iniStates);
    openForms().append(this);
}

ListForm::~ListForm() {
    openForms().removeAll(this);
}

MsgBox::Answer ListForm::say(const QString &text, MsgBox::Icon icon, MsgBox::Buttons buttons,
                             const QString &title) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::unanswered(buttons);
    return presenter_({text, title.isEmpty() ? definition_.caption : title, icon, buttons});
}

bool ListForm::allowed(const QString &rightColumn, const QString &refusal) {
    try {
        if (UserRights::CheckRight(store_.connection(), user_, definition_.funCode, rightColumn) != 0)
            return true;
        warn(refusal);
    } catch (const DbError &e) {
        warn(e.description());
    }
    return false;
}

bool ListForm::setText(int field, const QString &text) {
    if (readOnly_.at(field))
        return fields_.at(field) == text;
    fields_[field] = text;
    return true;
}

void ListForm::Load() {
    ClearFields();
    LockFields();
    ToolbarIni();
    try {
        FillDeptCombo();
    } catch (const DbError &e) {
        warn(e.description());
    }
    if (allowed(QStringLiteral("FunSrch"), QStringLiteral("您无权限操作！"))) {
        try {
            OpenList();
            ShowList();
        } catch (const DbError &e) {
            warn(e.description());
        }
    }
    loaded_ = true;
    Q_EMIT loaded();
}

void ListForm::ClearFields() {
    for (QString &f : fields_)
        f = QString(QLatin1String(""));
    shownId_.clear();
    Q_EMIT changed();
}

void ListForm::LockFields() {
    for (bool &r : readOnly_)
        r = true;
    unlocked_ = false;
    Q_EMIT changed();
}

void ListForm::UnlockFields() {
    for (bool &r : readOnly_)
        r = false;
    unlocked_ = true;
    Q_EMIT changed();
}

void ListForm::setToolbar(const bool states[]) {
    const QStringList &keys = ToolbarKeys();
    for (int i = 0; i < keys.size(); ++i)
        enabled_[keys[i]] = states[i];
    Q_EMIT changed();
}

void ListForm::ToolbarIni() {
    setToolbar(iniStates);
}
void ListForm::ToolbarBrowse() {
    setToolbar(browseStates);
}
void ListForm::ToolbarEdit() {
    setToolbar(editStates);
}

void ListForm::FillDeptCombo() {
    comboItems_ = store_.departmentEntries();
    Q_EMIT comboChanged();
}

void ListForm::OpenList() {
    list_ = store_.list();
    hasList_ = true;
}

void ListForm::fillGrid() {
    rows_.clear();
    Q_EMIT listCleared();
    const int n = list_.recordCount();
    if (n <= 0)
        return;
    const int codeField = definition_.departmentField();
    for (int k = 1; !list_.eof(); ++k) {
        QStringList cells;
        cells.reserve(definition_.gridColumns());
        cells << QString::number(k);
        for (int i = 0; i < definition_.fields.size(); ++i) {
            const QString value = NullToStr(list_, definition_.fields[i].column).toString();
            if (i == codeField)
                cells << value + QLatin1Char(' ') + store_.departmentName(value);
            else
                cells << value;
        }
        rows_.append(cells);
        Q_EMIT rowAdded(k, n);
        list_.moveNext();
    }
    Q_EMIT listFilled();
}

void ListForm::ShowList() {
    try {
        fillGrid();
    } catch (const DbError &e) {
        // The rows read so far stay shown.
        Q_EMIT listFilled();
        warn(e.description());
    }
}

int ListForm::RunSearch(const QString &column, const QString &from, const QString &to) {
    bool offered = false;
    for (const SearchChoice &c : definition_.searchChoices)
        offered = offered || c.column == column;
    if (!offered)
        throw DbError(0, QStringLiteral("不能按“%1”查询。").arg(column));
    RecordSet found = store_.search(column, textValue(from), textValue(to));
    const int n = found.recordCount();
    if (n > 0) {
        list_ = std::move(found);
        hasList_ = true;
    }
    return n;
}

QString ListForm::writeRecord() {
    // A correction goes to the record that was shown, by the id it was read with.
    const QString id = textValue(editing_ ? shownId_ : fields_[0]);
    QVariantList values;
    for (int i = 1; i < definition_.fields.size(); ++i) {
        const ListField &f = definition_.fields[i];
        values << textValue(f.departmentCode ? CodeOfItem(fields_[i]) : fields_[i]);
    }
    if (adding_) {
        if (!store_.add(id, values))
            return QStringLiteral("2");
    } else if (editing_) {
        if (!store_.correct(id, values))
            throw DbError(0, definition_.messages.gone.with(id));
    } else {
        return {};
    }
    return QStringLiteral("1");
}

QString ListForm::SaveRecord() {
    try {
        return writeRecord();
    } catch (const DbError &e) {
        // Another program added the same id first: the unique index on the id refused this row.
        if (adding_ && e.isUniqueRefusal())
            return QStringLiteral("2");
        say(e.description(), MsgBox::Icon::None, MsgBox::Buttons::Ok, ProductSettings::title());
        return {};
    }
}

void ListForm::requeryAndShow() {
    if (!hasList_)
        return; // never loaded: the grid stays empty
    try {
        list_.requery();
    } catch (const DbError &e) {
        warn(e.description());
        return;
    }
    ShowList();
}

void ListForm::departmentsChanged() {
    if (!definition_.keepsDepartments())
        return;
    QList<QPointer<ListForm>> forms;
    for (ListForm *f : openForms())
        forms << f;
    for (const QPointer<ListForm> &f : forms) {
        if (!f)
            continue;
        try {
            f->FillDeptCombo();
        } catch (const DbError &e) {
            f->warn(e.description());
        }
    }
}

void ListForm::Save() {
    const QString id = editing_ ? shownId_ : fields_[0];
    if (id.trimmed().isEmpty()) {
        warn(definition_.messages.emptyId);
        return;
    }
    if (adding_) {
        const QString result = SaveRecord();
        if (result == QLatin1String("1")) {
            say(definition_.messages.added.with(id), MsgBox::Icon::Information);
            ClearFields();
            LockFields();
            ToolbarIni();
            adding_ = false;
            requeryAndShow();
            departmentsChanged();
        } else if (result == QLatin1String("2")) {
            warn(definition_.messages.exists.with(id));
            return;
        } else {
            warn(QStringLiteral("数据保存出错。"));
            return;
        }
    }
    if (editing_) {
        fields_[0] = shownId_; // the record being corrected
        const QString result = SaveRecord();
        if (result != QLatin1String("1")) {
            warn(QStringLiteral("数据保存出错。"));
            return;
        }
        say(definition_.messages.updated.with(id), MsgBox::Icon::Information);
        LockFields();
        ToolbarBrowse();
        editing_ = false;
        requeryAndShow();
        departmentsChanged();
    }
    Q_EMIT changed();
}

void ListForm::DeleteRecord(const QString &id) {
    store_.remove(textValue(id));
}

void ListForm::Delete() {
    if (!allowed(QStringLiteral("FunDel"), noRight))
        return;
    const QString id = fields_[0];
    const bool guarded = definition_.keepsAdministrators();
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
    try {
        if (!guarded) {
            DeleteRecord(id);
        } else if (const auto verdict = AdminGuard::Write(store_.connection(), [&] { DeleteRecord(id); });
                   verdict != AdminGuard::Verdict::Allowed) {
            refuse(verdict);
            return;
        }
    } catch (const DbError &e) {
        warn(e.description());
        return;
    }
    say(definition_.messages.deleted.with(id), MsgBox::Icon::Information);
    ClearFields();
    ToolbarIni();
    requeryAndShow();
    departmentsChanged();
}

void ListForm::PrintList() {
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

void ListForm::RowClick(int row) {
    if (row < 1 || row > rows_.size())
        return; // the header row
    adding_ = false;
    editing_ = false;
    LockFields();
    const QStringList &cells = rows_.at(row - 1);
    for (int i = 0; i < fields_.size(); ++i)
        fields_[i] = textValue(cells.value(i + 1));
    shownId_ = fields_[0];
    ToolbarBrowse();
}

void ListForm::Search() {
    if (allowed(QStringLiteral("FunSrch"), noRight))
        Q_EMIT searchRequested();
}

void ListForm::AddNew() {
    if (!allowed(QStringLiteral("FunAdd"), noRight))
        return;
    ClearFields();
    UnlockFields();
    ToolbarEdit();
    adding_ = true;
    Q_EMIT changed();
}

void ListForm::EditRecord() {
    if (!allowed(QStringLiteral("FunEdit"), noRight))
        return;
    ToolbarEdit();
    UnlockFields();
    readOnly_[0] = true; // the id of a record is never changed
    editing_ = true;
    Q_EMIT changed();
}

void ListForm::GiveUp() {
    if (editing_) {
        LockFields();
        ToolbarBrowse();
        editing_ = false;
    } else {
        ToolbarIni();
        ClearFields();
        LockFields();
        adding_ = false;
    }
    Q_EMIT changed();
}

bool ListForm::QueryClose() {
    if (!adding_ && !editing_)
        return true;
    switch (say(QStringLiteral("是否保存修改？"), MsgBox::Icon::Question, MsgBox::Buttons::YesNoCancel)) {
    case MsgBox::Answer::Yes:
        Save();
        return !adding_ && !editing_; // a failed save keeps the window and what was typed
    case MsgBox::Answer::No:
        // Dropped: a second close of the closing window asks nothing.
        adding_ = false;
        editing_ = false;
        return true;
    default:
        return false;
    }
}

void ListForm::ToolbarClick(const QString &key) {
    if (key == QLatin1String("srch"))
        Search();
    else if (key == QLatin1String("add"))
        AddNew();
    else if (key == QLatin1String("print"))
        PrintList();
    else if (key == QLatin1String("edit"))
        EditRecord();
    else if (key == QLatin1String("del"))
        Delete();
    else if (key == QLatin1String("save"))
        Save();
    else if (key == QLatin1String("giveup"))
        GiveUp();
    else if (key == QLatin1String("out"))
        Q_EMIT closeRequested();
    // "h" does nothing.
}
