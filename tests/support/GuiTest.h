#pragma once

#include "widgets/GuiSetup.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>
#include <source_location>

// Message boxes, file dialogs, printer dialogs, the shell and the program's end are recorded while it lives:
// nothing pops up, and the test reads what would have been shown.
class SeamRecorder {
public:
    SeamRecorder() {
        MsgBox::Test::startRecording();
        FileDialogs::Test::startRecording();
        Shell::Test::startRecording();
        PrinterSeam::Test::startRecording();
        AppExit::Test::startRecording();
    }
    ~SeamRecorder() {
        MsgBox::Test::stopRecording();
        FileDialogs::Test::stopRecording();
        Shell::Test::stopRecording();
        PrinterSeam::Test::stopRecording();
        AppExit::Test::stopRecording();
    }
};

// The top-level widget of that object name, when one is visible.
QWidget *findTopLevel(const QString &objectName);

// Runs `open` (the click that shows a dialog) and, as soon as the top-level
// widget of that object name is visible, `action` on it. Whatever happens, no
// dialog is left open to block the test: the dialog is closed after the
// action, and when it does not appear within timeoutMs any modal dialog that
// opened instead is closed too. False when the dialog did not appear or a
// check inside the action failed; the failure has then been reported, naming
// the dialog. A dialog shown without waiting is waited for here.
[[nodiscard]] bool actOnDialog(const QString &objectName, const std::function<void()> &open,
                               const std::function<void(QWidget *)> &action, int timeoutMs = 5000,
                               std::source_location where = std::source_location::current());

// Ends the test function at once when a dialog step (actOnDialog, or a
// helper that returns its result) failed; the failure was already reported.
#define DIALOG_STEP(step)                                                                                    \
    do {                                                                                                     \
        if (!(step))                                                                                         \
            return;                                                                                          \
    } while (false)
// ON_DIALOG(objectName, open, action[, timeoutMs]): actOnDialog as a step.
#define ON_DIALOG(...) DIALOG_STEP(actOnDialog(__VA_ARGS__))

// The picture of a recorded message box as a person would see it, written
// into the build folder under fileName.
void saveMessagePicture(const MsgBox::Shown &message, const QString &fileName);

// Types the text into the widget key by key, Chinese characters included.
void typeText(QWidget *widget, const QString &text);

template <typename T> T *child(QWidget *parent, const QString &objectName) {
    return parent ? parent->findChild<T *>(objectName) : nullptr;
}

class QAction;
class TestHome;
class MainWindow;
class SkinFramework;
class WindowRegistry;
// The test program's skin engine, as the program makes one at start; the
// look it paints is the application's, so every window of a test program
// shares it.
SkinFramework &testSkin();
// The test program's working windows, registered as the program registers
// them (a test may add and remove entries).
WindowRegistry &testWindows();
// The main window as after `user` logged in over the home's store (opened
// here; the test program ends when it cannot be), with every working window
// registered; shown, at `size` when one is given. The caller deletes it.
MainWindow *openMainWindow(TestHome &home, const QString &user = QStringLiteral("admin"),
                           const QSize &size = QSize());
// The action of the key on a window's toolbar (the QToolBar "Toolbar"); null
// when the window or the key is not there.
QAction *toolbarAction(QWidget *window, const QString &key);
// Clicks the toolbar button of the key as a person does. A key that is not
// on the toolbar ends the test program: a click that does nothing would hide it.
void clickToolbar(QWidget *window, const QString &key);

// The application object of a GUI test: the program's own, with Chinese texts
// and the font aliases; the machine's printers out of reach (a test that
// prints redirects the printer to a PDF file of its own).
#define VORLANE_GUI_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char **argv) {                                                                        \
        VorlaneApplication app(argc, argv);                                                                  \
        GuiSetup::installChinese(app);                                                                       \
        PrinterSeam::Test::hideMachinePrinters(true);                                                        \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
