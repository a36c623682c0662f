#pragma once

#include "widgets/FixedDialog.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The search dialog of a window that browses records (the tickets, the
// users, the departments): a list of what to search by (cmbFld), the two
// ends of the range (txtSrch(0), txtSrch(1)) and the buttons 查询 and 返回
// (Command1(0), Command1(1)). What it looks like, what it offers and what a
// search does are handed in; it knows nothing of the records.
class SearchDialog : public QDialog {
    Q_OBJECT
public:
    // One entry of cmbFld: its caption and the column searched.
    struct Choice {
        QString caption;
        QString column;
    };
    // Where everything stands, in twips.
    struct Layout {
        FixedDialog::Frame frame;
        // A group box holding the label, the list and the two rows
        // ("Frame1"); none when its name is empty.
        QString groupName;
        QString groupCaption;
        FixedDialog::Place group;
        // The label of cmbFld ("Label1") and cmbFld.
        QString choiceCaption;
        FixedDialog::Place choiceLabel;
        FixedDialog::Place choiceBox;
        // The two rows: "Label2" and txtSrch(0), "Label3" and txtSrch(1).
        FixedDialog::Place fromLabel;
        FixedDialog::Place fromBox;
        FixedDialog::Place toLabel;
        FixedDialog::Place toBox;
        // 查询 and 返回, each of the given size.
        FixedDialog::ButtonAt searchButton;
        FixedDialog::ButtonAt returnButton;
        int buttonWidth = 0;
        int buttonHeight = 0;
        // The labels' "宋体" size; 0 keeps the dialog's font.
        double labelPoints = 0;
    };
    struct Description {
        Layout layout;
        QList<Choice> choices; // the first is chosen
        // 查询: searches the chosen column between the two texts. A DbError
        // is shown (titled with the dialog's caption) and the dialog stays
        // with what was typed; otherwise it closes and found runs.
        std::function<void(const QString &column, const QString &from, const QString &to)> search;
        std::function<void()> found;
        // 返回, once the dialog closed (its close box only closes it).
        std::function<void()> returned;
    };

    explicit SearchDialog(Description description, QWidget *parent = nullptr);

    // The column cmbFld's entry stands for.
    QString searchColumn() const { return column_; }

private:
    void runSearch();
    void giveUp();

    Description description_;
    QString column_;
    QGroupBox *groupFrame_ = nullptr;
    QLabel *fieldLabel_;
    QLabel *fromLabel_;
    QLabel *toLabel_;
    QComboBox *fieldBox_;
    QLineEdit *rangeBoxes_[2]; // from, to
    QPushButton *buttons_[2];  // 查询, 返回
};
