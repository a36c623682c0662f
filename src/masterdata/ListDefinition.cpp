/*
 * Holds the two ready-made definitions, users and departments, and the small lookups that turn a
 * definition into grid columns and special cases. Grid column 0 is the row number, so the lookups
 * shift by one between grid columns and fields. The special cases are recognised by table name,
 * which ties them to the names given in users() and departments().
 */
#include "masterdata/ListDefinition.h"

// column must lie between 0 and gridColumns() - 1. For the users, header(2) reads fields[1] and
// gives "用户姓名".
QString ListDefinition::header(int column) const {
    return column == 0 ? QStringLiteral("序号") : fields.at(column - 1).header;
}

int ListDefinition::widthInA(int column) const {
    return column == 0 ? 6 : fields.at(column - 1).widthInA;
}

// The first flagged field wins. Both definitions below flag index 2, which is grid column 3.
int ListDefinition::departmentField() const {
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].departmentCode)
            return i;
    }
    return -1;
}

// An exact, case-sensitive comparison: renaming the table in departments() without changing it
// here would stop the department lists from being refilled.
bool ListDefinition::keepsDepartments() const {
    return table == QLatin1String("DeptInfo");
}

bool ListDefinition::keepsAdministrators() const {
    return table == QLatin1String("UserInfo");
}

// Built on the first call and kept until the program ends, so the reference stays valid. The
// initialiser is positional: its values must follow the member order of ListDefinition and
// ListMessages. Message pairs enclose the id, so exists.with("007") gives "用户 007 已存在。". The
// changed message ends in a comma because ListForm appends what became of the save or delete.
const ListDefinition &ListDefinition::users() {
    static const ListDefinition definition{
        QStringLiteral("用户设置"),
        QStringLiteral("frmUser"),
        QStringLiteral("sys01"),
        QStringLiteral("UserInfo"),
        QStringLiteral("UserId"),
        {{QStringLiteral("txt(0)"), QStringLiteral("UserId"), QStringLiteral("用户编号"), 15},
         {QStringLiteral("txt(1)"), QStringLiteral("UserName"), QStringLiteral("用户姓名"), 20},
         {QStringLiteral("cmb(0)"), QStringLiteral("UserDept"), QStringLiteral("所属部门"), 30, true}},
        {QStringLiteral("用户编号不能为空。"),
         {QStringLiteral("用户 "), QStringLiteral(" 已存在。")},
         {QStringLiteral("用户 "), QStringLiteral(" 保存成功！")},
         {QStringLiteral("用户 "), QStringLiteral(" 更新成功。")},
         {QStringLiteral("确定删除用户 "), QStringLiteral(" 吗？")},
         {QStringLiteral("用户编号 "), QStringLiteral(" 删除成功。")},
         {QStringLiteral("用户 "), QStringLiteral(" 已不在数据库中，可能已被其他程序删除。")},
         {QStringLiteral("用户 "), QStringLiteral(" 在本窗口显示之后已被修改（可能是在另一台电脑上），")}},
        QStringLiteral("User"),
        QStringLiteral("查询用户"),
        QStringLiteral("frmUserSrch"),
        {{QStringLiteral("用户编号"), QStringLiteral("UserId")},
         {QStringLiteral("用户姓名"), QStringLiteral("UserName")}},
    };
    return definition;
}

// The parent department is itself a department code, so a row here refers to another row of the
// same table. The fourth field, the remark, is plain text like the name.
const ListDefinition &ListDefinition::departments() {
    static const ListDefinition definition{
        QStringLiteral("部门设置"),
        QStringLiteral("frmDept"),
        QStringLiteral("sys03"),
        QStringLiteral("DeptInfo"),
        QStringLiteral("DeptId"),
        {{QStringLiteral("txt(0)"), QStringLiteral("DeptId"), QStringLiteral("部门编号"), 15},
         {QStringLiteral("txt(1)"), QStringLiteral("DeptName"), QStringLiteral("部门名称"), 20},
         {QStringLiteral("cmb(0)"), QStringLiteral("ParentDept"), QStringLiteral("所属部门"), 30, true},
         {QStringLiteral("txt(2)"), QStringLiteral("Remark"), QStringLiteral("备注"), 50}},
        {QStringLiteral("部门编号不能为空。"),
         {QStringLiteral("部门 "), QStringLiteral(" 已存在。")},
         {QStringLiteral("部门 "), QStringLiteral(" 保存成功！")},
         {QStringLiteral("部门 "), QStringLiteral(" 更新成功。")},
         {QStringLiteral("确定删除部门 "), QStringLiteral(" 吗？")},
         {QStringLiteral("部门编号 "), QStringLiteral(" 删除成功。")},
         {QStringLiteral("部门 "), QStringLiteral(" 已不在数据库中，可能已被其他程序删除。")},
         {QStringLiteral("部门 "), QStringLiteral(" 在本窗口显示之后已被修改（可能是在另一台电脑上），")}},
        QStringLiteral("Dept"),
        QStringLiteral("查询部门"),
        QStringLiteral("frmDeptSrch"),
        {{QStringLiteral("部门编号"), QStringLiteral("DeptId")},
         {QStringLiteral("部门名称"), QStringLiteral("DeptName")}},
    };
    return definition;
}
