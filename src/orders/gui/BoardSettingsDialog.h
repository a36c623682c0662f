#pragma once

#include <QDialog>

class DispatchBoard;
class QLineEdit;

// 看板设置: the plant's two settings of the dispatch board, the minutes a
// site may wait for its next truck and what one truck carries. 保存 hands
// them to the board, which checks and stores them; 取消 and the close box
// leave them as they were.
class BoardSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit BoardSettingsDialog(DispatchBoard *board, QWidget *parent = nullptr);

private:
    void save();

    DispatchBoard *board_;
    QLineEdit *lateMinutesBox_;
    QLineEdit *truckLoadBox_;
};
