/*
 * Supplies the department definition and the places of its four fields; ListWindow does the rest.
 */
#include "masterdata/gui/DepartmentWindow.h"

#include "masterdata/ListDefinition.h"

namespace {
// Places are in twips. Entries pair by index with the definition's fields, so both lists must keep
// the same order.
const ListLayout fieldLayout{
    1335,
    2040,
    {{QStringLiteral("Label1(0)"), QStringLiteral("部门编号"), 120, 285, 1200, 240, 2055, 360},
     {QStringLiteral("Label1(1)"), QStringLiteral("部门名称"), 3720, 285, 4800, 240, 2055, 360},
     {QStringLiteral("Label1(2)"), QStringLiteral("所属部门"), 7320, 285, 8400, 240, 2055, 345},
     {QStringLiteral("Label1(3)"), QStringLiteral("备    注"), 120, 885, 1200, 840, 5655, 360}}};
} // namespace

DepartmentWindow::DepartmentWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : ListWindow(ListDefinition::departments(), fieldLayout, store, user, parent) {}
