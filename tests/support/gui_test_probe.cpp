// Test cases that go wrong on purpose. tst_gui_foundation runs them one by
// one to show that a dialog step of the GUI tests fails at once, says why and
// never leaves a dialog open to block the test.
#include "GuiTest.h"

#include <QDialog>

namespace {
const QString name = QStringLiteral("frmTry");

void wentOn() {
    qInfo("went on after the dialog step");
}
} // namespace

class gui_test_probe : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkFailsInsideAction() {
        QDialog dialog;
        dialog.setObjectName(name);
        ON_DIALOG(
            name, [&] { dialog.exec(); },
            [](QWidget *shown) { QCOMPARE(shown->windowTitle(), QStringLiteral("不是这个标题")); });
        wentOn();
    }
    void anotherDialogOpens() {
        QDialog other;
        other.setObjectName(QStringLiteral("frmOther"));
        ON_DIALOG(
            name, [&] { other.exec(); }, [](QWidget *) {}, 1000);
        wentOn();
    }
    void nothingOpens() {
        ON_DIALOG(
            name, [] {}, [](QWidget *) {}, 1000);
        wentOn();
    }
    void modalDialogActedOnAndClosed() {
        QDialog dialog;
        dialog.setObjectName(name);
        dialog.setWindowTitle(QStringLiteral("设置"));
        QString seen;
        ON_DIALOG(
            name, [&] { dialog.exec(); }, [&](QWidget *shown) { seen = shown->windowTitle(); });
        QCOMPARE(seen, QStringLiteral("设置"));
        QVERIFY(!dialog.isVisible());
        wentOn();
    }
    void dialogShownWithoutWaiting() {
        QDialog dialog;
        dialog.setObjectName(name);
        bool acted = false;
        ON_DIALOG(
            name, [&] { dialog.show(); }, [&](QWidget *) { acted = true; });
        QVERIFY(acted);
        QVERIFY(!dialog.isVisible());
        wentOn();
    }
};

VORLANE_GUI_TEST_MAIN(gui_test_probe)
#include "gui_test_probe.moc"
