#pragma once

#include "GuiTest.h"
#include "TestHome.h"
#include "app/gui/FunctionPanel.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WorkingWindows.h"
#include "appearance/StyleForm.h"
#include "appearance/gui/AppearanceWindow.h"
#include "appearance/gui/SkinFramework.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/CommandBar.h"
#include "widgets/TaskPanel.h"
#include "widgets/ThemeColors.h"

#include "widgets/DockPane.h"
#include <QComboBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QToolButton>

// A logged-in main window in a fresh home that holds the shipped skins, under
// the startup skin with the look's shared state as at program start.
struct AppearanceSession {
    TestHome home;
    SeamRecorder seams;
    QPointer<MainWindow> main;

    AppearanceSession() {
        resetLook();
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
        if (!AppHome::layOutShippedFiles().isEmpty() || !home.openStore().isEmpty())
            qFatal("no home");
        testUser().userId = QStringLiteral("admin");
        main = new MainWindow(testStore(), testUser(), testWindows(), testSkin());
        main->load();
        main->resize(1100, 800);
        main->show();
    }
    ~AppearanceSession() {
        delete main.data();
        resetLook();
        Clock::setFixed({});
    }

    // No skin, every apply option, automatic colours: as before the first window.
    static void resetLook() {
        testSkin().loadSkin(QString(), QString());
        testSkin().setApplyOptions(7);
        testSkin().colors().setSystemTheme(ThemeColors::CommandBars, ThemeColors::Automatic);
        testSkin().colors().setSystemTheme(ThemeColors::TaskPanels, ThemeColors::Automatic);
    }

    // The main window's bars, found as a screen reader finds them.
    CommandBar *bars() const { return child<CommandBar>(main, QStringLiteral("CommandBars")); }
    DockPane *pane() const { return child<DockPane>(main, QStringLiteral("DockingPane")); }
    FunctionPanel *functionPanel() const { return child<FunctionPanel>(main, QStringLiteral("frmLeft")); }
    TaskPanel *panel() const { return child<TaskPanel>(main, QStringLiteral("TaskPanel1")); }

    // Clicks a function panel entry, switching to the module that holds it.
    void clickEntry(const QString &caption) {
        for (const int module : {102, 101}) {
            QTest::mouseClick(bars()->buttonOf(module), Qt::LeftButton);
            for (int g = 0; g < panel()->groupCount(); ++g)
                for (int i = 0; i < panel()->links(g).size(); ++i)
                    if (panel()->links(g).at(i) == caption) {
                        QTest::mouseClick(panel()->linkButton(g, i), Qt::LeftButton);
                        return;
                    }
        }
        qFatal("no panel entry %s", qPrintable(caption));
    }

    TicketWindow *openTicketWindow() {
        clickEntry(QStringLiteral("打印送货"));
        return main->findChild<TicketWindow *>(QStringLiteral("frmOut"));
    }
    AppearanceWindow *openStyleWindow() {
        clickEntry(QStringLiteral("外观设置"));
        return main->findChild<AppearanceWindow *>(QStringLiteral("frmStyle"));
    }
    static QMdiSubWindow *frameOf(QWidget *window) {
        return qobject_cast<QMdiSubWindow *>(window->parentWidget());
    }
};

// The eight theme options of the appearance window, in the order of StyleForm::themes().
inline QList<QRadioButton *> themeOptions(QWidget *window) {
    QList<QRadioButton *> options;
    for (const StyleForm::Theme &theme : StyleForm::themes())
        options << child<QRadioButton>(window, theme.objectName);
    return options;
}

// Clicks the row of the list that shows the text.
inline void clickRow(QListWidget *list, const QString &text) {
    const QList<QListWidgetItem *> found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        qFatal("no row %s", qPrintable(text));
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

// Chooses the entry of a drop-down list with the keyboard, as a person would.
inline void choose(QComboBox *box, const QString &text) {
    const int target = box->findText(text);
    if (target < 0)
        qFatal("no entry %s", qPrintable(text));
    while (box->currentIndex() < target)
        QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target)
        QTest::keyClick(box, Qt::Key_Up);
}

// How far apart the colours of two pictures are: half the summed difference
// of the shares each colour covers (0: the same colours, 1: none in common).
// Moving things around does not change it; repainting them does.
inline double colourDistance(const QImage &a, const QImage &b) {
    const auto shares = [](const QImage &image) {
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        QHash<QRgb, double> counts;
        for (int y = 0; y < rgb.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x)
                counts[line[x]] += 1;
        }
        const double total = double(rgb.width()) * rgb.height();
        for (double &c : counts)
            c /= total;
        return counts;
    };
    const QHash<QRgb, double> sa = shares(a), sb = shares(b);
    double sum = 0;
    for (auto it = sa.cbegin(); it != sa.cend(); ++it)
        sum += qAbs(it.value() - sb.value(it.key()));
    for (auto it = sb.cbegin(); it != sb.cend(); ++it)
        if (!sa.contains(it.key()))
            sum += it.value();
    return sum / 2;
}
