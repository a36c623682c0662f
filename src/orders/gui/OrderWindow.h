#pragma once

#include "orders/Order.h"
#include "widgets/WorkingWindow.h"

#include <QMap>

class FlexGrid;
class OrderForm;
class ProgramStore;
class QAction;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QToolBar;
struct UserSession;

// The 任务单 window: the list of orders by planned date, state and a text
// found in the customer, the site or the number (fraFind, grdOrder), each
// with what its trucks delivered, and the boxes of the order shown or typed
// (fraTop) with its state and progress. It shows what its OrderForm holds
// and hands typing and clicks to it.
class OrderWindow : public WorkingWindow {
    Q_OBJECT
public:
    OrderWindow(ProgramStore &store, const UserSession &user, QWidget *parent = nullptr);

    OrderForm *form() const { return form_; }

    // The boxes, the toolbar and the grid follow the form.
    void refresh();

protected:
    void firstShown() override;
    void fitToSize() override;
    bool mayClose() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void buildFind();
    void buildFields();
    void fillGrid();
    // Dates still being typed count; false when one was refused.
    bool commitDates();
    void focusField(int field);

    OrderForm *form_;
    QToolBar *Toolbar;
    QMap<QString, QAction *> buttons_;
    QFrame *fraFind;
    QDateEdit *dt[2];
    QComboBox *cmbState;
    QLineEdit *txtFind;
    QLabel *lblInfo;
    QFrame *fraTop;
    QWidget *fields_[Order::FieldCount] = {}; // txt(i), and dtPlan for the planned date
    QDateEdit *dtPlan;
    QLabel *lblState;
    QLabel *lblProgress;
    FlexGrid *grdOrder;
    int shownList_ = -1; // the listNumber() the grid was filled from
};
