#pragma once

#include "foundation/MessageTypes.h"
#include "rights/FunctionRight.h"
#include "rights/RightsStore.h"
#include "rights/RightsTable.h"
#include "store/UserSession.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// The access-rights window without its widgets: the four drop-down lists,
// the module options, the five boxes of 套用权限 and the table of one user's
// rights on the functions of one module (the working copy). Save, apply and
// copy each write in one transaction. The window shows what this holds and
// hands the clicks to it.
class RightsForm : public QObject {
    Q_OBJECT
public:
    static constexpr int ModuleCount = 6; // the options optMod(0) .. optMod(5)
    static constexpr int ProgressMaximum = 100;

    // The window caption, the title of its messages.
    static QString caption() { return QStringLiteral("权限设置"); }
    // The function code whose rights guard this window.
    static QString functionCode() { return QStringLiteral("sys02"); }
    // The caption of a right's box of 套用权限 (查询作业, ...).
    static QString applyCaption(Right right);
    static QString moduleCode(int option);
    static QString moduleCaption(int option);
    // Only the system and the delivery modules are offered.
    static bool moduleShown(int option);

    // A drop-down list: its items and the selected one (-1: none, the text is empty).
    struct Choice {
        QStringList items;
        int current = -1;
        QString text() const { return current >= 0 && current < items.size() ? items[current] : QString(); }
    };
    // Why save, apply or copy wrote nothing; the window words it.
    enum class Refusal {
        GridOfAnotherModule, // the table does not list the functions of the selected module
        GridOfAnotherUser,   // the table does not show the rights of the chosen user
        NoFunctionListed,    // apply with a table without functions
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

    // 当前用户: the department (Combo1) and its users (Combo2); 复制权限: the
    // department (Combo3) and the user (Combo4) to copy from.
    const Choice &departments() const { return choices_[0]; }
    const Choice &users() const { return choices_[1]; }
    const Choice &sourceDepartments() const { return choices_[2]; }
    const Choice &sourceUsers() const { return choices_[3]; }
    // A department chosen: the users list its users.
    void chooseDepartment(int index);
    // A user chosen: the table shows that user's rights.
    void chooseUser(int index);
    // The department to copy from: the source users list its users.
    void chooseSourceDepartment(int index);
    void chooseSourceUser(int index);

    int module() const { return module_; }
    // A click on optMod(option): the table is refilled for that module.
    void chooseModule(int option);
    QString selectedModule() const;

    // The boxes of 套用权限, one per right.
    bool applied(Right right) const { return applied_[static_cast<size_t>(right)]; }
    void setApplied(Right right, bool on);

    // The table the window shows.
    RightsTable &table() { return table_; }
    const RightsTable &table() const { return table_; }
    const QVector<FunctionRight> &rights() const { return table_.rights(); }
    // A click on a flag (or the space bar on it): granted becomes not granted
    // and the other way round; a foreign flag stays as it is.
    void flip(int row, Right right);

    // Opening the window: the department lists, "admin", the functions of the first module.
    void load();
    // The functions of the selected module, no one's rights on them.
    void showCatalogue();
    // The functions of the selected module with the chosen user's rights.
    void showRights();

    void save();  // 保存权限
    void apply(); // 套用权限
    void copy();  // 复制权限
    void leave(); // 离开

Q_SIGNALS:
    // The lists, options, boxes or table changed.
    void changed();
    void progress(int value, RightsForm::ProgressPlace place);
    void progressHidden();
    void closeRequested();
    void refused(RightsForm::Refusal why);

private:
    // The list shows the item of that index (none when out of range); returns it.
    const Choice &choose(Choice &choice, int index);
    MsgBox::Answer say(const QString &text, MsgBox::Icon icon);
    QVector<FunctionRight> catalogue(const QString &module) const;
    // The table lists the functions of the module with the rights of the user
    // (std::nullopt: the catalogue's flags alone, no one's rights).
    void setTable(QVector<FunctionRight> rights, const QString &module, std::optional<QString> user);
    void clearTable();
    void refuse(Refusal why);
    bool mayWrite(bool needsSource);
    bool tableBelongs();
    // Runs the writes as AdminGuard allows them; false (and said why) when refused. Throws DbError.
    bool guardedWrite(const std::function<void()> &writes);
    QString userCode() const;
    void fillUsers(Choice &users, const QString &deptItem);

    RightsStore store_;
    const UserSession &user_;
    Choice choices_[4];
    int module_ = 2;
    std::array<bool, RightCount> applied_{};
    RightsTable table_;
    // The module whose functions the table lists; empty when a refill failed.
    QString tableModule_;
    // The user whose rights the table shows; none while it shows no one's.
    std::optional<QString> tableUser_;
    MsgBox::Presenter presenter_;
};
