#pragma once

#include <QWidget>

class Connection;
class TaskPanel;
struct UserSession;

// The function panel in the main window's left pane: the functions of one
// module that the logged-in user may see, grouped by type.
class FunctionPanel : public QWidget {
    Q_OBJECT
public:
    // The functions are read on conn for the logged-in user.
    FunctionPanel(const Connection &conn, const UserSession &user, QWidget *parent = nullptr);

    // Rebuilds the panel for the module ("MSys", "MOut"). Throws DbError.
    void CreateTaskPanel1(const QString &module);

    TaskPanel *TaskPanel1;

Q_SIGNALS:
    // An entry was clicked; the caption without leading and trailing blanks.
    void functionChosen(const QString &caption);
    void styleMenuRequested(const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    const Connection &conn_;
    const UserSession &user_;
};
