#pragma once

#include "rights/RightsForm.h"

#include "widgets/WorkingWindow.h"

class Connection;
class FlexGrid;
struct UserSession;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The access-rights window: one user's rights on the functions of one module,
// flipped flag by flag, applied to the whole module, copied from another
// user and saved.
class RightsWindow : public WorkingWindow {
    Q_OBJECT
public:
    RightsWindow(const Connection &conn, const UserSession &user, QWidget *parent = nullptr);

    RightsForm *form() const { return form_; }

    // The lists, options, check boxes and grid follow the form.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void fitToSize() override;

private:
    QGroupBox *frame(const QString &name, const QString &title, int top);
    // A caption and its drop-down list, side by side.
    QComboBox *labelledList(QGroupBox *frame, const QString &labelName, const QString &caption,
                            const QString &name, const QString &accessibleName, int left);
    QPushButton *button(QGroupBox *frame, const QString &name, const QString &caption);
    void redrawGrid();
    void setFlagCell(int row, int col);
    void showProgress(int value, RightsForm::ProgressPlace place);

    RightsForm *form_;
    QGroupBox *Frame1;
    QGroupBox *Frame2;
    QGroupBox *Frame3;
    QGroupBox *Frame4;
    QComboBox *Combo[4]; // Combo1 .. Combo4
    QCheckBox *Check[RightsForm::FlagCount];
    QRadioButton *optMod[RightsForm::ModuleCount];
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    QPushButton *Command4;
    FlexGrid *Grid1;
    QProgressBar *progMain;
    int shownGridVersion_ = -1;
};
