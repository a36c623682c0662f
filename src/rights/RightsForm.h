#pragma once

#include "foundation/MessageTypes.h"
#include "rights/RightsStore.h"
#include "store/UserSession.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

// The access-rights window without its widgets: the four drop-down lists,
// the module options, the five check boxes of 套用权限 and the grid, the
// working copy of one user's rights for one module. Save, apply and copy
// each write in one transaction. The window shows what this holds and hands
// the clicks to it.
class RightsForm : public QObject {
    Q_OBJECT
public:
    static constexpr int GridCols = 11;
    static constexpr int FirstFlagCol = 6; // 查询, 新增, 更新, 删除, 打印 in columns 6 to 10
    static constexpr int FlagCount = 5;
    static constexpr int ModuleCount = 6; // optMod(0) .. optMod(5)
    static constexpr int ProgressMaximum = 100;

    // The window caption, the title of its messages.
    static QString Caption() { return QStringLiteral("权限设置"); }
    // The function code whose rights guard this window.
    static QString FunctionCode() { return QStringLiteral("sys02"); }
    static const QStringList &GridHeaders();
    // Column widths in twips; 0 hides a column, -1 leaves the grid's default.
    static int GridColWidth(int col);
    // FunSrch, FunAdd, FunEdit, FunDel, FunPrint: the flag columns and Check1 .. Check5.
    static const QStringList &FlagColumns();
    static QString CheckCaption(int check); // 1 .. 5
    static QString ModuleCode(int option);
    static QString ModuleCaption(int option);
    // Only the system and the delivery modules are offered.
    static bool ModuleShown(int option);

    // A drop-down list: its items and the selected one (-1: none, the text is empty).
    struct List {
        QStringList items;
        int current = -1;
        QString text() const { return current >= 0 && current < items.size() ? items[current] : QString(); }
    };
    // Why save, apply or copy wrote nothing; the window words it.
    enum class Refusal {
        GridOfAnotherModule, // the grid does not list the functions of the selected module
        GridOfAnotherUser,   // the grid does not show the rights of the user in Combo2
        NoFunctionListed,    // apply with a grid without functions
        LastAdministrator,   // afterwards nobody could manage users and rights (AdminGuard)
    };
    enum class ProgressPlace {
        ThirdDown, // centred across, a third of the way down (refilling)
        Centre,    // centred both ways (saving)
    };

    // The rights live in the store over conn; the window acts for the user.
    RightsForm(const Connection &conn, const UserSession &user, QObject *parent = nullptr);

    const RightsStore &store() const { return store_; }

    // Where the messages go; without one they are dropped.
    void setPresenter(MsgBox::Presenter presenter) { presenter_ = std::move(presenter); }

    // Combo1 (department), Combo2 (user), Combo3 (copy source department),
    // Combo4 (copy source user).
    const List &combo(int n) const { return combos_[n - 1]; }
    // A choice in Combo1, the department: Combo2 lists its users.
    void ChooseDepartment(int index);
    // A choice in Combo2, the user: the grid shows that user's rights.
    void ChooseUser(int index);
    // A choice in Combo3, the department to copy from: Combo4 lists its users.
    void ChooseSourceDepartment(int index);
    // A choice in Combo4, the user to copy from.
    void ChooseSourceUser(int index);

    int module() const { return module_; }
    // A click on optMod(option): the grid is refilled for that module.
    void ClickModule(int option);
    QString SelectedModule() const;

    bool checked(int check) const { return checks_[check - 1]; } // Check1 .. Check5
    void setChecked(int check, bool on);

    // The grid, header row 0 included.
    int rows() const { return static_cast<int>(grid_.size()) + 1; }
    QString cell(int row, int col) const;
    // Counts the refills; the window redraws the whole grid when it changed.
    int gridVersion() const { return gridVersion_; }
    // A click on a cell (or the space bar on the current cell): a flag "0" or "1" flips.
    void ClickCell(int row, int col);

    // Opening the window: the department lists, "admin", the functions of the first module.
    void Load();
    void AccGridIni();
    void ShowAcc();

    void Save();  // Command3 保存权限
    void Apply(); // Command2 套用权限
    void Copy();  // Command1 复制权限
    void Leave(); // Command4 离开

Q_SIGNALS:
    // The lists, options, check boxes or grid changed.
    void changed();
    void progress(int value, ProgressPlace place);
    void progressHidden();
    void closeRequested();
    void refused(RightsForm::Refusal why);

private:
    // Combo n shows the item of that index (none when out of range); returns its list.
    const List &choose(int n, int index);
    using Row = QStringList; // the 11 cells of a data row
    MsgBox::Answer say(const QString &text, MsgBox::Icon icon);
    QVector<Row> catalogue(const QString &module) const;
    // The grid lists the functions of the module with the rights of the user
    // (std::nullopt: the catalogue's flags alone, no one's rights).
    void setGrid(QVector<Row> rows, const QString &module, std::optional<QString> user);
    void clearGrid();
    void refuse(Refusal why);
    bool mayWrite(bool needsSource);
    bool gridBelongs();
    // Runs the writes as AdminGuard allows them; false (and said why) when refused. Throws DbError.
    bool guardedWrite(const std::function<void()> &writes);
    QString userCode() const;
    void fillUsers(List &users, const QString &deptItem);

    RightsStore store_;
    const UserSession &user_;
    List combos_[4];
    int module_ = 2;
    bool checks_[FlagCount] = {};
    QVector<Row> grid_;
    // The module whose functions the grid lists; empty when a refill failed.
    QString gridModule_;
    // The user whose rights the grid shows; none while it shows no one's.
    std::optional<QString> gridUser_;
    int gridVersion_ = 0;
    MsgBox::Presenter presenter_;
};
