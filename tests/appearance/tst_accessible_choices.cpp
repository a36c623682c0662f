#include "AppearanceSession.h"
#include "appearance/StyleForm.h"
#include "rights/gui/RightsWindow.h"
#include "widgets/FlexGrid.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

namespace {

// The ways a person changes an option or a check box.
enum class Way { ScreenReaderToggle, ScreenReaderPress, SpaceBar, Mouse };

const char *nameOf(Way way) {
    switch (way) {
    case Way::ScreenReaderToggle:
        return "screen reader toggle";
    case Way::ScreenReaderPress:
        return "screen reader press";
    case Way::SpaceBar:
        return "space bar";
    case Way::Mouse:
        return "mouse";
    }
    return "";
}

// Whether the window shows the effect of the control's state.
using Follows = std::function<bool(QWidget *window, QAbstractButton *control)>;

struct Control {
    QString window;  // the function panel entry that opens it
    QString name;    // objectName of the option or check box
    QString other;   // an option of the same group, chosen first; empty for a check box
    Follows follows; // the window acted on the control's present state
};

QStringList gridCodes(QWidget *window) {
    QStringList codes;
    auto *grid = child<FlexGrid>(window, QStringLiteral("Grid1"));
    for (int r = 1; r < grid->rows(); ++r)
        codes << grid->textMatrix(r, 1);
    return codes;
}

AppearanceWindow *styleOf(QWidget *w) {
    return qobject_cast<AppearanceWindow *>(w);
}

QStringList listed(QWidget *window) {
    QStringList names;
    const auto *skins = child<QListWidget>(window, QStringLiteral("lstSkins"));
    for (int i = 0; i < skins->count(); ++i)
        names << skins->item(i)->text();
    return names;
}

const QList<Control> &controls() {
    static const QList<Control> table = [] {
        QList<Control> t;
        const QString rights = QStringLiteral("权限设置"), looks = QStringLiteral("外观设置");
        // The two module options that can be seen: the grid lists the module's functions.
        t << Control{rights, QStringLiteral("optMod(0)"), QStringLiteral("optMod(1)"),
                     [](QWidget *w, QAbstractButton *) {
                         return qobject_cast<RightsWindow *>(w)->form()->module() == 0 &&
                                gridCodes(w).contains(QStringLiteral("sys02"));
                     }};
        t << Control{rights, QStringLiteral("optMod(1)"), QStringLiteral("optMod(0)"),
                     [](QWidget *w, QAbstractButton *) {
                         QStringList codes = gridCodes(w);
                         codes.sort();
                         return qobject_cast<RightsWindow *>(w)->form()->module() == 1 &&
                                codes == QStringList{QStringLiteral("out01"), QStringLiteral("out02"),
                                                     QStringLiteral("out03"), QStringLiteral("out04")};
                     }};
        // The five flags that apply sets.
        for (int i = 1; i <= 5; ++i)
            t << Control{
                rights, QStringLiteral("Check%1").arg(i), QString(), [i](QWidget *w, QAbstractButton *box) {
                    return qobject_cast<RightsWindow *>(w)->form()->applied(AllRights[size_t(i - 1)]) ==
                           box->isChecked();
                }};
        // The skin folders.
        t << Control{looks, QStringLiteral("optSystemSkins"), QStringLiteral("optLocalSkins"),
                     [](QWidget *w, QAbstractButton *) {
                         return styleOf(w)->form()->systemSkinsListed() && listed(w) == QStyleFactory::keys();
                     }};
        t << Control{looks, QStringLiteral("optLocalSkins"), QStringLiteral("optSystemSkins"),
                     [](QWidget *w, QAbstractButton *) {
                         return !styleOf(w)->form()->systemSkinsListed() &&
                                listed(w).contains(QStringLiteral("深色"));
                     }};
        // What the skin paints; 应用字体 also rests or wakes the font-size list.
        const struct {
            const char *name;
            int bit;
        } applies[] = {{"chkApplyMetrics", 1}, {"chkApplyFrameSkin", 2}, {"chkApplyColors", 4}};
        for (const auto &a : applies) {
            const int bit = a.bit;
            t << Control{
                looks, QString::fromLatin1(a.name), QString(), [bit](QWidget *w, QAbstractButton *box) {
                    const bool on = box->isChecked();
                    const bool painted = (testSkin().applyOptions() & bit) != 0;
                    const bool sizes = child<QComboBox>(w, QStringLiteral("cboFontSize"))->isEnabled();
                    return painted == on && (bit != 1 || sizes == on);
                }};
        }
        // The eight themes: colour code, command-bar theme and docking-pane theme.
        const QList<StyleForm::Theme> &themes = StyleForm::themes();
        for (int i = 0; i < themes.size(); ++i) {
            const StyleForm::Theme theme = themes[i];
            t << Control{
                looks, theme.objectName, themes[i == 0 ? themes.size() - 1 : 0].objectName,
                [i, theme](QWidget *w, QAbstractButton *) {
                    auto *main = qobject_cast<MainWindow *>(w->window());
                    return styleOf(w)->form()->themeIndex() == i &&
                           testSkin().colors().systemTheme(ThemeColors::CommandBars) == theme.colorCode &&
                           testSkin().colors().systemTheme(ThemeColors::TaskPanels) == theme.colorCode &&
                           child<CommandBar>(main, QStringLiteral("CommandBars"))->theme() ==
                               theme.commandBarsTheme &&
                           child<DockPane>(main, QStringLiteral("DockingPane"))->theme() ==
                               theme.dockingPaneTheme;
                }};
        }
        return t;
    }();
    return table;
}

void clickMark(QAbstractButton *button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Acts on the control the way given.
void act(QAbstractButton *control, Way way) {
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(control);
    switch (way) {
    case Way::ScreenReaderToggle:
    case Way::ScreenReaderPress: {
        QVERIFY(reader && reader->actionInterface());
        const QString action = way == Way::ScreenReaderToggle ? QAccessibleActionInterface::toggleAction()
                                                              : QAccessibleActionInterface::pressAction();
        if (!reader->actionInterface()->actionNames().contains(action))
            QSKIP("no such action"); // never: every option offers both (checked below)
        reader->actionInterface()->doAction(action);
        break;
    }
    case Way::SpaceBar:
        control->setFocus();
        QTest::keyClick(control, Qt::Key_Space);
        break;
    case Way::Mouse:
        clickMark(control);
        break;
    }
}

} // namespace

class tst_accessible_choices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyChoiceFollowsItsState_data();
    void everyChoiceFollowsItsState();
    void everyOptionOfTheProgramIsInTheTable();
};

void tst_accessible_choices::everyChoiceFollowsItsState_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < controls().size(); ++i)
        QTest::newRow(qPrintable(controls()[i].window + QLatin1Char(' ') + controls()[i].name)) << i;
}

// A screen reader's toggle and press, the space bar and the mouse each make
// the window follow the option or check box, and each acts exactly once.
void tst_accessible_choices::everyChoiceFollowsItsState() {
    QFETCH(int, index);
    const Control &c = controls()[index];
    AppearanceSession s;
    QWidget *window = s.main->openFunction(c.window);
    QVERIFY(window);
    auto *control = child<QAbstractButton>(window, c.name);
    QVERIFY2(control, qPrintable(c.name));
    // On a page of its own: that page in front, as a person would bring it.
    if (auto *tabs = window->findChild<QTabWidget *>())
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(control))
                QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    QVERIFY2(control->isVisible() && control->isEnabled(), qPrintable(c.name));
    QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(control);
    QVERIFY(reader && reader->actionInterface());
    QCOMPARE(reader->text(QAccessible::Name), control->text());
    QVERIFY(reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    QObject *form = qobject_cast<RightsWindow *>(window)
                        ? static_cast<QObject *>(qobject_cast<RightsWindow *>(window)->form())
                        : static_cast<QObject *>(styleOf(window)->form());
    // AppearanceWindow's and RightsWindow's forms both say "changed" once for each thing they do.
    QSignalSpy acted(form, SIGNAL(changed()));

    int once = -1;
    for (const Way way : {Way::ScreenReaderToggle, Way::ScreenReaderPress, Way::SpaceBar, Way::Mouse}) {
        const QString where = c.name + QStringLiteral(", ") + QString::fromLatin1(nameOf(way));
        const bool before = control->isChecked();
        if (!c.other.isEmpty()) {
            // The other option first, by mouse, so that this one comes to be chosen.
            auto *other = child<QAbstractButton>(window, c.other);
            clickMark(other);
            QVERIFY2(other->isChecked() && !control->isChecked(), qPrintable(where));
        }
        if (way == Way::ScreenReaderPress &&
            !reader->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
            continue; // an option offers only "toggle"
        acted.clear();
        act(control, way);
        // A press is a click animated over a moment.
        QTRY_VERIFY2(c.other.isEmpty() ? control->isChecked() != before : control->isChecked(),
                     qPrintable(where));
        QVERIFY2(c.follows(window, control), qPrintable(where));
        // As often as by the screen reader's toggle: never twice for one change.
        QTest::qWait(way == Way::ScreenReaderPress ? 150 : 0);
        if (once < 0)
            once = static_cast<int>(acted.size());
        QVERIFY2(once > 0, qPrintable(where));
        QCOMPARE(static_cast<int>(acted.size()), once);
        QVERIFY(MsgBox::Test::takeShown().isEmpty());
    }
}

// The table holds every option and check box the program's windows show.
void tst_accessible_choices::everyOptionOfTheProgramIsInTheTable() {
    AppearanceSession s;
    QStringList inTable, shown;
    for (const Control &c : controls())
        inTable << c.window + QLatin1Char(' ') + c.name;
    for (const QString &caption :
         {QStringLiteral("打印送货"), QStringLiteral("送货汇总"), QStringLiteral("用户设置"),
          QStringLiteral("部门设置"), QStringLiteral("权限设置"), QStringLiteral("外观设置")}) {
        QWidget *window = s.main->openFunction(caption);
        QVERIFY2(window, qPrintable(caption));
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
            if (b->isCheckable() && !b->isHidden() &&
                (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b)))
                shown << caption + QLatin1Char(' ') + b->objectName();
    }
    inTable.sort();
    shown.sort();
    QCOMPARE(shown, inTable);
}

VORLANE_GUI_TEST_MAIN(tst_accessible_choices)
#include "tst_accessible_choices.moc"
