#pragma once

#include "widgets/SearchDialog.h"

class ListForm;

// The search dialog of a list window ("查询部门" over the departments,
// "查询用户" over the users): the records whose chosen column lies between
// two texts become the window's list.
class ListSearchDialog : public SearchDialog {
    Q_OBJECT
public:
    ListSearchDialog(ListForm *form, QWidget *parent = nullptr);

private:
    int found_ = 0;
};
