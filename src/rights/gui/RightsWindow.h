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

    // The lists, options and check boxes follow the form (the grid shows its table).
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
    // A click on a cell of the grid (row 1 the first function).
    void flipCell(int row, int col);
    void showProgress(int value, RightsForm::ProgressPlace place);

    RightsForm *form_;
    QGroupBox *currentUserFrame_;
    QComboBox *departmentBox_;
    QComboBox *userBox_;
    QPushButton *saveRightsButton_;
    QGroupBox *copyFrame_;
    QComboBox *sourceDepartmentBox_;
    QComboBox *sourceUserBox_;
    QPushButton *copyButton_;
    QGroupBox *applyFrame_;
    std::array<QCheckBox *, RightCount> applyBoxes_{};
    QPushButton *applyButton_;
    QGroupBox *moduleFrame_;
    QRadioButton *moduleOptions_[RightsForm::ModuleCount];
    QPushButton *leaveButton_;
    FlexGrid *rightsGrid_;
    QProgressBar *progressBar_;
};
