#pragma once

#include "foundation/GuiSetup.h"
#include "foundation/MsgBox.h"
#include "foundation/Seams.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <functional>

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

// Runs the action on the dialog of that name as soon as it is shown (for
// modal dialogs, whose exec() blocks the test). Gives up after a few seconds.
void whenShown(const QString &objectName, std::function<void(QWidget *)> action);

// Types the text into the widget key by key, Chinese characters included.
void typeText(QWidget *widget, const QString &text);

template <typename T> T *child(QWidget *parent, const QString &objectName) {
    return parent ? parent->findChild<T *>(objectName) : nullptr;
}

// The application object of a GUI test: the program's own, with Chinese texts
// and the font aliases.
#define VORLANE_GUI_TEST_MAIN(TestClass)                                                                     \
    int main(int argc, char **argv) {                                                                        \
        VorlaneApplication app(argc, argv);                                                                  \
        GuiSetup::installChinese(app);                                                                       \
        TestClass tc;                                                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
