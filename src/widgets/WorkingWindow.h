#pragma once

#include <QWidget>

// A working window: a child window of the main window that the function
// panel opens (the ticket window, the delivery summary, the rights, the user
// and the department list). It opens over the whole client area of the main
// window, its controls follow its size, and it closes with its child-window
// frame, asking first when the window says so.
class WorkingWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkingWindow(QWidget *parent = nullptr);

    // 离开: closes the window, with its child-window frame when it has one
    // (the frame's close asks mayClose through closeEvent).
    void closeWindow();
    // The same for any window.
    static void closeWithFrame(QWidget *window);

protected:
    // Once, when the window is first shown, after it was placed.
    virtual void firstShown() {}
    // The controls follow the window's new size.
    virtual void fitToSize() {}
    // Before the window closes: false keeps it open (取消, or typed work
    // that could not be saved).
    virtual bool mayClose() { return true; }

    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    bool placed_ = false;
};
