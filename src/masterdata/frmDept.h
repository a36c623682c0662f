#pragma once

#include "masterdata/ListWindow.h"

// The department window "部门设置": departments with their parent and remark.
class frmDept : public ListWindow {
    Q_OBJECT
public:
    explicit frmDept(QWidget *parent = nullptr);
};
