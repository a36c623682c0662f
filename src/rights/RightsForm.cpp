/*
 * Loads, edits and writes one user's rights on one module, holding the selections and the working
 * table in memory and reporting through signals. Choosing a user or a module runs showRights(),
 * which lays the stored rights over the catalogue; flip() then alters the table alone. save() and
 * apply() write the table's functions only when tableBelongs() finds it was filled for the current
 * user and module, while copy() works from the stored rows. All three pass mayWrite() first and
 * write through guardedWrite(), and each turns a DbError into a message.
 */
#include "rights/RightsForm.h"

#include "rights/AdminGuard.h"
#include "rights/UserRights.h"
#include "store/RecordHelpers.h"

using namespace RecordHelpers;

namespace {

const char *const moduleCodes[RightsForm::ModuleCount] = {"MSys", "MOut", "MV", "MCure", "MSto", "MSum"};
const char *const moduleCaptions[RightsForm::ModuleCount] = {"系统模块", "送货模块", "VIP模块",
                                                             "疗程模块", "仓库模块", "汇总模块"};
const char *const applyCaptions[RightCount] = {"查询作业", "新增作业", "更新作业", "删除作业", "打印作业"};

// The logged-in user's right of the rights window. Throws DbError.
bool holds(const RightsStore &store, const UserSession &user, const QString &right) {
    return UserRights::CheckRight(store.connection(), user, RightsForm::functionCode(), right);
}

} // namespace

QString RightsForm::applyCaption(Right right) {
    return QString::fromUtf8(applyCaptions[static_cast<int>(right)]);
}

QString RightsForm::moduleCode(int option) {
    return QString::fromLatin1(moduleCodes[option]);
}

QString RightsForm::moduleCaption(int option) {
    // The captions are Chinese text, hence UTF-8 here and Latin-1 for the codes. Neither lookup
    // checks its range: option must be 0 to 5.
    return QString::fromUtf8(moduleCaptions[option]);
}

bool RightsForm::moduleShown(int option) {
    return option == 0 || option == 1;
}

RightsForm::RightsForm(const Connection &conn, const UserSession &user, QObject *parent)
    : QObject(parent), store_(conn), user_(user) {}

MsgBox::Answer RightsForm::say(const QString &text, MsgBox::Icon icon) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    // With no presenter the answer is Ok, so callers run the same without a window.
    if (!presenter_)
        return MsgBox::Answer::Ok;
    return presenter_({text, caption(), icon, MsgBox::Buttons::Ok});
}

QString RightsForm::selectedModule() const {
    return module_ <= 4 ? moduleCode(module_) : QStringLiteral("MSum");
}

QString RightsForm::userCode() const {
    return CodeOfItem(choices_[1].text());
}

void RightsForm::setApplied(Right right, bool on) {
    applied_[static_cast<size_t>(right)] = on;
    Q_EMIT changed();
}

QVector<FunctionRight> RightsForm::catalogue(const QString &module) const {
    const QList<FunctionRight> functions = store_.functions(module);
    return QVector<FunctionRight>(functions.cbegin(), functions.cend());
}

// Replaces the rows together with the module and user they stand for. tableBelongs() compares
// these later, so a refill that bypassed this method could let save() store rows under the wrong
// user.
void RightsForm::setTable(QVector<FunctionRight> rights, const QString &module, std::optional<QString> user) {
    table_.setRights(std::move(rights));
    tableModule_ = module;
    tableUser_ = std::move(user);
    Q_EMIT changed();
}

void RightsForm::clearTable() {
    // The empty module name equals no option's code, so save() and apply() are refused until a
    // refill succeeds.
    setTable({}, QString(), std::nullopt);
}

void RightsForm::refuse(Refusal why) {
    // The window shows the state the refusal speaks of.
    Q_EMIT changed();
    Q_EMIT refused(why);
}

void RightsForm::load() {
    QStringList problems;
    for (Choice &choice : choices_)
        choice = Choice();
    // The two reads fail separately: without departments the functions are still listed. The
    // entries are fetched before either list is touched, so both lists get them or neither does.
    try {
        const QStringList depts = store_.departmentEntries();
        choices_[0].items << depts;
        choices_[2].items << depts;
    } catch (const DbError &e) {
        problems << e.description();
    }
    choices_[1].items << QStringLiteral("admin");
    try {
        showCatalogue();
    } catch (const DbError &e) {
        clearTable();
        problems << e.description();
    }
    // One lost connection can fail both reads with the same description, which is then shown once.
    problems.removeDuplicates();
    if (!problems.isEmpty())
        say(QStringLiteral("读取数据出错。") + problems.join(QLatin1Char('\n')), MsgBox::Icon::Warning);
    Q_EMIT changed();
}

void RightsForm::showCatalogue() {
    const QString module = selectedModule();
    // With no user recorded, tableBelongs() keeps these ungranted flags from being saved over
    // someone's rights.
    setTable(catalogue(module), module, std::nullopt);
}

void RightsForm::showRights() {
    try {
        // A refusal here leaves the old table standing: after a switch from MSys to MOut it still
        // lists MSys, and tableBelongs() then turns save() away.
        if (!holds(store_, user_, QStringLiteral("FunSrch"))) {
            say(QStringLiteral("您无权限操作。"), MsgBox::Icon::Warning);
            return;
        }
        const QString module = selectedModule();
        QVector<FunctionRight> rights = catalogue(module);
        const QList<FunctionRight> stored = store_.rightsOf(userCode(), module);
        const int n = static_cast<int>(stored.size());
        for (int k = 1; k <= n; ++k) {
            // Three stored rows give 33, 66 and 100; with none the loop is skipped, so n is never
            // a zero divisor.
            Q_EMIT progress(k * ProgressMaximum / n, ProgressPlace::ThirdDown);
            // A function without a stored row keeps the catalogue's ungranted flags, and a stored
            // row whose code the catalogue lacks is not shown. Of two stored rows with the same
            // code the later one wins.
            const FunctionRight &held = stored[k - 1];
            // Every row of the function takes the stored right, its names before the catalogue's.
            for (FunctionRight &row : rights) {
                if (row.code == held.code)
                    row = held;
            }
        }
        Q_EMIT progressHidden();
        setTable(std::move(rights), module, userCode());
    } catch (const DbError &e) {
        Q_EMIT progressHidden();
        // Flags that could not be read are not shown as not granted: saving them would take rights away.
        clearTable();
        say(QStringLiteral("读取数据出错。") + e.description(), MsgBox::Icon::Warning);
    }
}

void RightsForm::flip(int row, Right right) {
    if (table_.flip(row, right))
        Q_EMIT changed();
}

void RightsForm::fillUsers(Choice &users, const QString &deptItem) {
    // Cleared before the query, so a user of the former department does not stay selected, whether
    // the query succeeds or fails.
    users = Choice();
    try {
        users.items = store_.usersOf(CodeOfItem(deptItem));
    } catch (const DbError &e) {
        users = Choice();
        say(QStringLiteral("读取数据出错。") + e.description(), MsgBox::Icon::Warning);
    }
    Q_EMIT changed();
}

const RightsForm::Choice &RightsForm::choose(Choice &choice, int index) {
    // An index out of range becomes -1, which makes text() empty; mayWrite() then reports that no
    // user is chosen.
    choice.current = index >= 0 && index < choice.items.size() ? index : -1;
    Q_EMIT changed();
    return choice;
}

void RightsForm::chooseDepartment(int index) {
    fillUsers(choices_[1], choose(choices_[0], index).text());
}

void RightsForm::chooseUser(int index) {
    choose(choices_[1], index);
    showRights();
}

void RightsForm::chooseSourceDepartment(int index) {
    fillUsers(choices_[3], choose(choices_[2], index).text());
}

void RightsForm::chooseSourceUser(int index) {
    choose(choices_[3], index);
}

void RightsForm::chooseModule(int option) {
    module_ = option;
    Q_EMIT changed();
    showRights();
}

// The right to write rights, and the users the operation needs. Throws DbError.
bool RightsForm::mayWrite(bool needsSource) {
    if (!holds(store_, user_, QStringLiteral("FunAdd"))) {
        say(QStringLiteral("您无权限操作。"), MsgBox::Icon::Warning);
        return false;
    }
    if (choices_[1].text().isEmpty() || (needsSource && choices_[3].text().isEmpty())) {
        say(QStringLiteral("没有选择用户!"), MsgBox::Icon::Warning);
        return false;
    }
    return true;
}

// Save and apply write the functions the table lists under the chosen user;
// after a refused or failed refill the table may list another module's
// functions, or show another user's rights or no one's.
bool RightsForm::tableBelongs() {
    if (tableModule_ != selectedModule()) {
        refuse(Refusal::GridOfAnotherModule);
        return false;
    }
    // A table filled from the catalogue alone has no user and is refused whoever is chosen.
    if (!tableUser_ || *tableUser_ != userCode()) {
        refuse(Refusal::GridOfAnotherUser);
        return false;
    }
    return true;
}

bool RightsForm::guardedWrite(const std::function<void()> &writes) {
    if (store_.guardedWrite(writes) == AdminGuard::Verdict::Allowed)
        return true;
    // The verdict comes after the writes have run, when save() may already have shown progress.
    Q_EMIT progressHidden();
    refuse(Refusal::LastAdministrator);
    return false;
}

void RightsForm::save() {
    try {
        // mayWrite() comes first and stops the chain when it fails, so the user gets one message,
        // not two.
        if (!mayWrite(false) || !tableBelongs())
            return;
        const QString user = userCode();
        // Refers to the live table, so a slot on progress() must not refill it while the writes
        // run.
        const QVector<FunctionRight> &rows = table_.rights();
        const bool written = guardedWrite([&] {
            // addRight() only inserts, so the module's old rows must go first or each function
            // would be stored twice. A DbError or a refusal undoes the removal along with the
            // inserts.
            store_.removeRights(user, selectedModule());
            const int n = static_cast<int>(rows.size());
            for (int i = 1; i <= n; ++i) {
                Q_EMIT progress(i * ProgressMaximum / n, ProgressPlace::Centre);
                store_.addRight(user, rows[i - 1]);
            }
        });
        if (!written)
            return;
        Q_EMIT progressHidden();
    } catch (const DbError &e) {
        Q_EMIT progressHidden();
        say(QStringLiteral("保存权限出错。") + e.description(), MsgBox::Icon::Warning);
        return;
    }
    say(QStringLiteral("保存成功。"), MsgBox::Icon::Information);
}

void RightsForm::apply() {
    try {
        if (!mayWrite(false) || !tableBelongs())
            return;
        // One set of flags for every function the table lists: with none, nothing would be stored.
        if (table_.rights().isEmpty()) {
            refuse(Refusal::NoFunctionListed);
            return;
        }
        const QString user = userCode();
        const bool written = guardedWrite([&] {
            store_.removeRights(user, selectedModule());
            // Works on copies: the table keeps its old flags if the write is refused, and takes
            // the new ones from the store in showRights() below.
            for (FunctionRight right : table_.rights()) {
                // Foreign flags are replaced too: an unticked box turns a stored "2" into "0",
                // although flip() would leave it alone.
                for (const Right r : AllRights)
                    right.flag(r) = RightFlag(applied(r));
                store_.addRight(user, right);
            }
        });
        if (!written)
            return;
    } catch (const DbError &e) {
        say(QStringLiteral("套用出错。") + e.description(), MsgBox::Icon::Warning);
        return;
    }
    say(QStringLiteral("套用成功。"), MsgBox::Icon::Information);
    showRights();
}

void RightsForm::copy() {
    try {
        // No tableBelongs() here: the rows are copied inside the store, for all modules at once,
        // whatever the table shows.
        if (!mayWrite(true))
            return;
        const QString target = userCode();
        const QString source = CodeOfItem(choices_[3].text());
        // A copy onto the same user would delete what it is about to copy.
        if (target != source) {
            const bool written = guardedWrite([&] {
                // Without the removal the target would keep its old rows beside the copied ones.
                store_.removeAllRights(target);
                store_.copyRights(target, source);
            });
            if (!written)
                return;
        }
    } catch (const DbError &e) {
        say(QStringLiteral("复制权限失败。") + e.description() + QStringLiteral("。"), MsgBox::Icon::Warning);
        return;
    }
    // Also reached when target and source are the same user, with nothing written.
    say(QStringLiteral("复制成功。"), MsgBox::Icon::Information);
    showRights();
}

void RightsForm::leave() {
    Q_EMIT closeRequested();
}
