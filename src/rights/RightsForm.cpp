#include "rights/RightsForm.h"

#include "rights/AdminGuard.h"
#include "rights/UserRights.h"
#include "store/RecordHelpers.h"

using namespace RecordHelpers;

namespace {

const char *const moduleCodes[RightsForm::ModuleCount] = {"MSys", "MOut", "MV", "MCure", "MSto", "MSum"};
const char *const moduleCaptions[RightsForm::ModuleCount] = {"系统模块", "送货模块", "VIP模块",
                                                             "疗程模块", "仓库模块", "汇总模块"};
const char *const checkCaptions[RightsForm::FlagCount] = {"查询作业", "新增作业", "更新作业", "删除作业",
                                                          "打印作业"};
const int colWidths[RightsForm::GridCols] = {500, 1200, 2500, 0, 0, 0, -1, -1, -1, -1, -1};

// A flag cell read as a number: 0 or 1, or -1 for any other number and for
// text that is no number (an empty cell included).
int flagNumber(const QString &cell) {
    bool ok = false;
    const double d = cell.trimmed().toDouble(&ok);
    if (!ok)
        return -1;
    return d == 0.0 ? 0 : d == 1.0 ? 1 : -1;
}

QString yesNo(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

const QStringList &RightsForm::GridHeaders() {
    static const QStringList headers =
        QStringLiteral("序号 功能代码 功能名称 功能模块 功能模组 模组名称 查询 "
                       "新增 更新 删除 打印")
            .split(QLatin1Char(' '));
    return headers;
}

int RightsForm::GridColWidth(int col) {
    return colWidths[col];
}

const QStringList &RightsForm::FlagColumns() {
    static const QStringList columns =
        QStringLiteral("FunSrch FunAdd FunEdit FunDel FunPrint").split(QLatin1Char(' '));
    return columns;
}

QString RightsForm::CheckCaption(int check) {
    return QString::fromUtf8(checkCaptions[check - 1]);
}

QString RightsForm::ModuleCode(int option) {
    return QString::fromLatin1(moduleCodes[option]);
}

QString RightsForm::ModuleCaption(int option) {
    return QString::fromUtf8(moduleCaptions[option]);
}

bool RightsForm::ModuleShown(int option) {
    return option == 0 || option == 1;
}

RightsForm::RightsForm(const Connection &conn, const UserSession &user, QObject *parent)
    : QObject(parent), store_(conn), user_(user) {}

namespace {
// The logged-in user's right of the rights window. Throws DbError.
bool holds(const RightsStore &store, const UserSession &user, const QString &right) {
    return UserRights::CheckRight(store.connection(), user, RightsForm::FunctionCode(), right);
}
} // namespace

MsgBox::Answer RightsForm::say(const QString &text, MsgBox::Icon icon) {
    // The window shows the state the message speaks of.
    Q_EMIT changed();
    if (!presenter_)
        return MsgBox::Answer::Ok;
    return presenter_({text, Caption(), icon, MsgBox::Buttons::Ok});
}

QString RightsForm::cell(int row, int col) const {
    if (row == 0)
        return GridHeaders().at(col);
    return grid_.at(row - 1).at(col);
}

QString RightsForm::SelectedModule() const {
    return module_ <= 4 ? ModuleCode(module_) : QStringLiteral("MSum");
}

QString RightsForm::userCode() const {
    return CodeOfItem(combos_[1].text());
}

void RightsForm::setChecked(int check, bool on) {
    checks_[check - 1] = on;
    Q_EMIT changed();
}

QVector<RightsForm::Row> RightsForm::catalogue(const QString &module) const {
    const QList<QStringList> functions = store_.functions(module);
    QVector<Row> rows;
    rows.reserve(functions.size());
    for (const QStringList &function : functions) {
        Row row{QString::number(rows.size() + 1)};
        row << function;
        for (int f = 0; f < FlagCount; ++f)
            row << QStringLiteral("0");
        rows << row;
    }
    return rows;
}

void RightsForm::setGrid(QVector<Row> rows, const QString &module, std::optional<QString> user) {
    grid_ = std::move(rows);
    gridModule_ = module;
    gridUser_ = std::move(user);
    ++gridVersion_;
    Q_EMIT changed();
}

void RightsForm::clearGrid() {
    setGrid({}, QString(), std::nullopt);
}

void RightsForm::refuse(Refusal why) {
    // The window shows the state the refusal speaks of.
    Q_EMIT changed();
    Q_EMIT refused(why);
}

void RightsForm::Load() {
    QStringList problems;
    for (List &list : combos_)
        list = List();
    try {
        const QStringList depts = store_.departmentEntries();
        combos_[0].items << depts;
        combos_[2].items << depts;
    } catch (const DbError &e) {
        problems << e.description();
    }
    combos_[1].items << QStringLiteral("admin");
    try {
        AccGridIni();
    } catch (const DbError &e) {
        clearGrid();
        problems << e.description();
    }
    problems.removeDuplicates();
    if (!problems.isEmpty())
        say(QStringLiteral("读取数据出错。") + problems.join(QLatin1Char('\n')), MsgBox::Icon::Warning);
    Q_EMIT changed();
}

void RightsForm::AccGridIni() {
    const QString module = SelectedModule();
    setGrid(catalogue(module), module, std::nullopt);
}

void RightsForm::ShowAcc() {
    try {
        if (!holds(store_, user_, QStringLiteral("FunSrch"))) {
            say(QStringLiteral("您无权限操作。"), MsgBox::Icon::Warning);
            return;
        }
        const QString module = SelectedModule();
        QVector<Row> rows = catalogue(module);
        const QList<QStringList> stored = store_.rightsOf(userCode(), module);
        const int n = static_cast<int>(stored.size());
        for (int k = 1; k <= n; ++k) {
            Q_EMIT progress(k * ProgressMaximum / n, ProgressPlace::ThirdDown);
            const QStringList &values = stored[k - 1];
            // Every row of the function, and the stored texts before the catalogue's.
            for (Row &row : rows) {
                if (row[1] != values[0])
                    continue;
                for (int c = 1; c < GridCols; ++c)
                    row[c] = values[c - 1];
            }
        }
        Q_EMIT progressHidden();
        setGrid(std::move(rows), module, userCode());
    } catch (const DbError &e) {
        Q_EMIT progressHidden();
        // Flags that could not be read are not shown as "0": saving them would take rights away.
        clearGrid();
        say(QStringLiteral("读取数据出错。") + e.description(), MsgBox::Icon::Warning);
    }
}

void RightsForm::ClickCell(int row, int col) {
    if (row < 1 || row >= rows() || col < FirstFlagCol || col >= GridCols)
        return;
    QString &cell = grid_[row - 1][col];
    const int flag = flagNumber(cell);
    if (flag < 0)
        return; // a stored value other than 0 and 1 stays as it is
    cell = yesNo(flag == 0);
    Q_EMIT changed();
}

void RightsForm::fillUsers(List &users, const QString &deptItem) {
    users = List();
    try {
        users.items = store_.usersOf(CodeOfItem(deptItem));
    } catch (const DbError &e) {
        users = List();
        say(QStringLiteral("读取数据出错。") + e.description(), MsgBox::Icon::Warning);
    }
    Q_EMIT changed();
}

const RightsForm::List &RightsForm::choose(int n, int index) {
    List &list = combos_[n - 1];
    list.current = index >= 0 && index < list.items.size() ? index : -1;
    Q_EMIT changed();
    return list;
}

void RightsForm::ChooseDepartment(int index) {
    fillUsers(combos_[1], choose(1, index).text());
}

void RightsForm::ChooseUser(int index) {
    choose(2, index);
    ShowAcc();
}

void RightsForm::ChooseSourceDepartment(int index) {
    fillUsers(combos_[3], choose(3, index).text());
}

void RightsForm::ChooseSourceUser(int index) {
    choose(4, index);
}

void RightsForm::ClickModule(int option) {
    module_ = option;
    Q_EMIT changed();
    ShowAcc();
}

// The right to write rights, and the users the operation needs. Throws DbError.
bool RightsForm::mayWrite(bool needsSource) {
    if (!holds(store_, user_, QStringLiteral("FunAdd"))) {
        say(QStringLiteral("您无权限操作。"), MsgBox::Icon::Warning);
        return false;
    }
    if (combos_[1].text().isEmpty() || (needsSource && combos_[3].text().isEmpty())) {
        say(QStringLiteral("没有选择用户!"), MsgBox::Icon::Warning);
        return false;
    }
    return true;
}

// Save and apply write the functions the grid lists under the chosen user;
// after a refused or failed refill the grid may list another module's
// functions, or show another user's rights or no one's.
bool RightsForm::gridBelongs() {
    if (gridModule_ != SelectedModule()) {
        refuse(Refusal::GridOfAnotherModule);
        return false;
    }
    if (!gridUser_ || *gridUser_ != userCode()) {
        refuse(Refusal::GridOfAnotherUser);
        return false;
    }
    return true;
}

bool RightsForm::guardedWrite(const std::function<void()> &writes) {
    if (store_.guardedWrite(writes) == AdminGuard::Verdict::Allowed)
        return true;
    Q_EMIT progressHidden();
    refuse(Refusal::LastAdministrator);
    return false;
}

void RightsForm::Save() {
    try {
        if (!mayWrite(false) || !gridBelongs())
            return;
        const QString user = userCode();
        const bool written = guardedWrite([&] {
            store_.removeRights(user, SelectedModule());
            const int n = static_cast<int>(grid_.size());
            for (int i = 1; i <= n; ++i) {
                Q_EMIT progress(i * ProgressMaximum / n, ProgressPlace::Centre);
                const Row &row = grid_[i - 1];
                QVariantList values;
                bool show = false;
                for (int c = 1; c < GridCols; ++c)
                    values << row[c];
                for (int c = FirstFlagCol; c < GridCols; ++c)
                    show = show || UserRights::IsFlagSet(row[c]);
                values << yesNo(show);
                store_.addRight(user, values);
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

void RightsForm::Apply() {
    try {
        if (!mayWrite(false) || !gridBelongs())
            return;
        // One set of flags for every function the grid lists: with none, nothing would be stored.
        if (grid_.isEmpty()) {
            refuse(Refusal::NoFunctionListed);
            return;
        }
        const QString user = userCode();
        QVariantList flags;
        bool show = false;
        for (int f = 1; f <= FlagCount; ++f) {
            flags << yesNo(checked(f));
            show = show || checked(f);
        }
        flags << yesNo(show);
        const bool written = guardedWrite([&] {
            store_.removeRights(user, SelectedModule());
            for (const Row &row : std::as_const(grid_)) {
                QVariantList values;
                for (int c = 1; c <= 5; ++c)
                    values << row[c];
                store_.addRight(user, values + flags);
            }
        });
        if (!written)
            return;
    } catch (const DbError &e) {
        say(QStringLiteral("套用出错。") + e.description(), MsgBox::Icon::Warning);
        return;
    }
    say(QStringLiteral("套用成功。"), MsgBox::Icon::Information);
    ShowAcc();
}

void RightsForm::Copy() {
    try {
        if (!mayWrite(true))
            return;
        const QString target = userCode();
        const QString source = CodeOfItem(combos_[3].text());
        // A copy onto the same user would delete what it is about to copy.
        if (target != source) {
            const bool written = guardedWrite([&] {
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
    say(QStringLiteral("复制成功。"), MsgBox::Icon::Information);
    ShowAcc();
}

void RightsForm::Leave() {
    Q_EMIT closeRequested();
}
