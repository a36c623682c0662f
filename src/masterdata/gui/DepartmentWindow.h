#pragma once

#include "masterdata/gui/ListWindow.h"

// The department window "部门设置": departments with their parent and remark.
class DepartmentWindow : public ListWindow {
    Q_OBJECT
public:
    DepartmentWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);
};
