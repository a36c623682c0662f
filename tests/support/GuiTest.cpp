/*
 * Drives the program's windows in GUI tests: it finds dialogs, acts on them, sends keys and
 * clicks, and opens a main window over a test store. actOnDialog works from a timer, because the
 * call that opens a dialog may stay in that dialog's event loop until it is closed. A failed
 * dialog step is reported to QtTest and returned as false, while a missing toolbar button or store
 * ends the program. The skin and the window registry are made at first use and live as long as the
 * process, so a change to them lasts.
 */
#include "GuiTest.h"

#include "TestHome.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WindowRegistry.h"
#include "app/gui/WorkingWindows.h"
#include "appearance/gui/SkinFramework.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

QWidget *findTopLevel(const QString &objectName) {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        // A closed dialog that is not yet deleted is still in this list, so hidden widgets are
        // passed over.
        if (w->objectName() == objectName && w->isVisible())
            return w;
    }
    return nullptr;
}

namespace {

// Closes the window, a dialog by rejecting it: that ends its exec() even when
// it would refuse to close.
void closeWindow(QWidget *window) {
    if (auto *dialog = qobject_cast<QDialog *>(window))
        dialog->reject();
    else
        window->close();
}

} // namespace

bool actOnDialog(const QString &objectName, const std::function<void()> &open,
                 const std::function<void(QWidget *)> &action, int timeoutMs, std::source_location where) {
    // Waiting becomes Acted or Missing once and never returns. Acted keeps the action from running
    // twice; Missing lets every later tick go on closing modal dialogs until open() has returned.
    enum class State { Waiting, Acted, Missing };
    State state = State::Waiting;
    bool actionFailed = false;
    QStringList closedInstead;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (state == State::Waiting) {
            // The action may delete the dialog; the QPointer is then null and the closing below is
            // skipped.
            if (QPointer<QWidget> dialog = findTopLevel(objectName)) {
                state = State::Acted; // before the action, whose clicks may run this again
                const bool failedBefore = QTest::currentTestFailed();
                action(dialog);
                // A test that had already failed before the action must not have that failure
                // blamed on this dialog.
                actionFailed = !failedBefore && QTest::currentTestFailed();
                if (dialog && dialog->isVisible())
                    closeWindow(dialog);
                return;
            }
            // The clock is read only after the search, so a dialog already visible at a late tick
            // still counts as found.
            if (clock.elapsed() < timeoutMs)
                return;
            state = State::Missing;
        }
        if (state != State::Missing)
            return;
        // Given up: no dialog that opened instead, now or later, may block the opener.
        while (QWidget *modal = QApplication::activeModalWidget()) {
            closedInstead << (modal->objectName().isEmpty()
                                  ? QString::fromLatin1(modal->metaObject()->className())
                                  : modal->objectName());
            closeWindow(modal);
            // A window may refuse to close. Leaving the loop avoids spinning on it here; the next
            // tick tries again.
            if (QApplication::activeModalWidget() == modal)
                break;
        }
    });
    timer.start();
    open();
    // A dialog run by exec() has been dealt with when open() returns. One merely shown has not,
    // and needs this event loop for the timer to fire. The time spent in open() counts towards the
    // timeout.
    while (state == State::Waiting)
        QTest::qWait(10);
    timer.stop();

    if (state == State::Missing) {
        QString message =
            QStringLiteral("dialog \"%1\" did not appear within %2 ms").arg(objectName).arg(timeoutMs);
        if (!closedInstead.isEmpty())
            message += QStringLiteral(" (closed instead: %1)").arg(closedInstead.join(QStringLiteral(", ")));
        // The caller's location makes the report point at the test's own line.
        QTest::qFail(qPrintable(message), where.file_name(), int(where.line()));
        return false;
    }
    if (actionFailed) {
        QTest::qFail(
            qPrintable(
                QStringLiteral("a check on dialog \"%1\" failed; the dialog was closed").arg(objectName)),
            where.file_name(), int(where.line()));
        return false;
    }
    return true;
}

void typeText(QWidget *widget, const QString &text) {
    for (const QChar c : text) {
        // keyClick takes a Latin-1 char and finds the key from it. Other characters, control
        // characters included, are sent as the text of an unknown key; one outside the basic plane
        // arrives as two events, one for each surrogate.
        if (c.unicode() < 128 && c.isPrint())
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

QAction *toolbarAction(QWidget *window, const QString &key) {
    auto *bar = child<QToolBar>(window, QStringLiteral("Toolbar"));
    if (!bar)
        return nullptr;
    for (QAction *a : bar->actions())
        if (a->objectName() == key)
            return a;
    return nullptr;
}

void clickToolbar(QWidget *window, const QString &key) {
    QAction *a = toolbarAction(window, key);
    if (!a)
        qFatal("no toolbar button %s", qPrintable(key));
    QTest::mouseClick(child<QToolBar>(window, QStringLiteral("Toolbar"))->widgetForAction(a), Qt::LeftButton);
}

SkinFramework &testSkin() {
    static SkinFramework skin;
    return skin;
}

WindowRegistry &testWindows() {
    static WindowRegistry windows = [] {
        WindowRegistry registry;
        // Calling testSkin() in here completes the skin before the registry, so at exit the skin
        // is destroyed after it.
        WorkingWindows::registerAll(registry, testSkin());
        return registry;
    }();
    return windows;
}

MainWindow *openMainWindow(TestHome &home, const QString &user, const QSize &size) {
    const QString failure = home.openStore();
    if (!failure.isEmpty())
        qFatal("store: %s", qPrintable(failure));
    testUser().userId = user;
    auto *main = new MainWindow(testStore(), testUser(), testWindows(), testSkin());
    main->load();
    // The default QSize() is invalid, which leaves the window the size it has after load().
    if (size.isValid())
        main->resize(size);
    main->show();
    return main;
}

void saveMessagePicture(const MsgBox::Shown &message, const QString &fileName) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (message.icon) {
    case MsgBox::Icon::Information:
        icon = QMessageBox::Information;
        break;
    case MsgBox::Icon::Warning:
        icon = QMessageBox::Warning;
        break;
    case MsgBox::Icon::Question:
        icon = QMessageBox::Question;
        break;
    case MsgBox::Icon::Critical:
        icon = QMessageBox::Critical;
        break;
    case MsgBox::Icon::None:
        break;
    }
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (message.buttons == MsgBox::Buttons::YesNo)
        buttons = QMessageBox::Yes | QMessageBox::No;
    else if (message.buttons == MsgBox::Buttons::YesNoCancel)
        buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    QMessageBox box(icon, message.title, message.text, buttons);
    // Shown without exec(), so nobody has to click it away before the picture is taken.
    box.show();
    QCoreApplication::processEvents();
    box.grab().save(QDir::current().filePath(fileName));
}
