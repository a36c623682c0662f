#pragma once

class QWidget;

// What every working window does as a child window of the main window.
namespace WorkingWindow {

// Places the window over the whole client area of the main window, when it
// is one of its child windows.
void fillClientArea(QWidget *window);

// Closes the window, with its child-window frame when it has one.
void close(QWidget *window);

} // namespace WorkingWindow
