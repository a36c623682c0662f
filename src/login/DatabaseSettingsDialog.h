#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings of a database server (server, database, user, password) kept
// in login.ini. "保存" tests a connection first and saves only when it opened.
class DatabaseSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DatabaseSettingsDialog(QWidget *parent = nullptr);

Q_SIGNALS:
    // A test connection opened and the settings were saved; emitted just
    // before the dialog closes (with Accepted), so that the login window can
    // start anew while this dialog is still open.
    void settingsSaved();

private:
    // 保存: a test connection with the typed settings, and only when it opened they are kept.
    void testAndSave();

    QGroupBox *Frame1;
    QLabel *Label1[4];
    QLineEdit *Text1[4];
    QPushButton *Command1[2];
};
