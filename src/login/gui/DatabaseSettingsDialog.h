#pragma once

#include "login/DbSettings.h"

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SkinFramework;

// Which database this PC works on: its own store, or the shared store on a
// PostgreSQL server; and the settings of an SQL Server kept in login.ini.
// Opens showing the store in use. "保存" tests a connection first and changes
// the settings only when it opened and the database can be used.
class DatabaseSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // The dialog loads the program's startup skin as it opens.
    explicit DatabaseSettingsDialog(SkinFramework &skin, QWidget *parent = nullptr);

Q_SIGNALS:
    // The settings were saved (for 本机数据库 and PostgreSQL服务器: this PC
    // works on that store now); emitted just before the dialog closes (with
    // Accepted), so that the login window can start anew while this dialog
    // is still open.
    void settingsSaved();

private:
    // 保存: the typed settings of the kind chosen, kept only when they work.
    void save();
    void kindChosen(int index);
    void saveSqlServer(const DbSettings::Values &typed);
    void saveServer(const DbSettings::Values &typed);
    void saveEmbedded();
    void finishSaved();

    DbSettings::Values typed() const;
    void showValues(const DbSettings::Values &values);

    QLabel *kindLabel_;
    QComboBox *kindBox_;
    QGroupBox *settingsFrame_;
    QLabel *labels_[4];
    QLineEdit *boxes_[4];     // server, database, user, password
    QPushButton *buttons_[2]; // 保存, 返回

    DbSettings::Kind kind_ = DbSettings::Kind::Embedded;
    // What each kind's boxes hold, kept while another kind is shown.
    DbSettings::Values values_[3];
};
