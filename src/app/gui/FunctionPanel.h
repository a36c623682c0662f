#pragma once

#include <QWidget>

class Connection;
class TaskPanel;
class ThemeColors;
struct UserSession;

// The function panel in the main window's left pane: the functions of one
// module that the logged-in user may see, grouped by type.
class FunctionPanel : public QWidget {
    Q_OBJECT
public:
    // The functions are read on conn for the logged-in user; the panel draws
    // in the task panels' colours of the set handed in.
    FunctionPanel(const Connection &conn, const UserSession &user, const ThemeColors &colors,
                  QWidget *parent = nullptr);

    // Rebuilds the panel for the module ("MSys", "MOut"). Throws DbError.
    void showModule(const QString &module);
    // One of TaskPanel's visual styles.
    void setVisualStyle(int style);

Q_SIGNALS:
    // An entry was clicked; the caption without leading and trailing blanks.
    void functionChosen(const QString &caption);
    void styleMenuRequested(const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TaskPanel *panel_;
    const Connection &conn_;
    const UserSession &user_;
};
