#pragma once

#include "widgets/WorkingWindow.h"
#include <QList>
#include <QMap>
#include <QString>

class FlexGrid;
class ListForm;
class ProgramStore;
struct UserSession;
class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QToolBar;
struct ListDefinition;

// Where a list window places its entry fields (twips, inside the frame above the grid).
struct ListLayout {
    struct Field {
        QString labelName; // "Label1(0)"
        QString caption;   // the label's text
        int labelLeft = 0;
        int labelTop = 0;
        int left = 0; // the entry field
        int top = 0;
        int width = 0;
        int height = 0;
    };
    int frameHeight = 0;
    int gridTop = 0;
    QList<Field> fields; // in the order of the definition's fields
};

// The list window of users and of departments: the toolbar, the frame with
// the entry fields of one record, the grid of the list and a progress bar
// over it. It shows what its ListForm holds and hands typing and
// clicks to it. The full list is loaded once the window is on the screen.
class ListWindow : public WorkingWindow {
    Q_OBJECT
public:
    ListWindow(const ListDefinition &definition, const ListLayout &layout, ProgramStore &store,
               const UserSession &user, QWidget *parent = nullptr);

    ListForm *form() const { return form_; }

    // The fields and the toolbar follow the form.
    void refresh();

protected:
    void firstShown() override;
    void fitToSize() override;
    bool mayClose() override;

    QFrame *fieldsFrame_;

private:
    void buildToolbar();
    void buildFields(const ListLayout &layout);
    void setUpGrid();
    void fillCombo();
    void showProgress(int k, int n);
    void addGridRow(int k);
    void endFill();
    void openSearch();

    ListForm *form_;
    QToolBar *toolbar_;
    QMap<QString, QAction *> buttons_;
    QList<QWidget *> fields_; // txt(i) and cmb(0), in the definition's order
    FlexGrid *listGrid_;
    QProgressBar *progressBar_;
};
