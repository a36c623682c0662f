/*
 * Drives the real style window inside the running program by mouse and keyboard and checks what
 * the whole program looks like afterwards. Each test builds its own session, opens the window,
 * finds controls by object name and then compares the engine behind testSkin(), the application's
 * palette, font and style, and the bars, panel and open windows. Message boxes are collected and
 * have to be taken by the test that expects them. Where the unskinned look is needed for
 * comparison, the skin is taken off and the palette noted before the window opens.
 */
#include "AppearanceSession.h"
#include "appearance/StyleForm.h"
#include "appearance/gui/SkinStyle.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QTabWidget>

namespace {

// Returns the texts in the order shown, so that comparing with an expected list also checks the
// sorting. The overload below does the same for a combo box.
QStringList items(QListWidget *list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

QStringList items(QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

// Read from the application and not from a widget, so it tells what a newly made window would
// start with.
QColor windowColour() {
    return QApplication::palette().color(QPalette::Window);
}

// tabRect() is in the coordinates of the tab bar, so the click has to go to the bar and not to the
// tab widget.
void clickTab(QTabWidget *tabs, int index) {
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
}

void click(QAbstractButton *button) {
    // Radio buttons and check boxes take a click on their mark.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The display names from inside the skin files, not the file names: Classic.cjstyles shows as 经典
// and Dark.cjstyles as 深色.
const QStringList localSkins = {QStringLiteral("经典"), QStringLiteral("深色"), QStringLiteral("高对比度"),
                                QStringLiteral("WinXP Luna")};

} // namespace

class tst_style_window : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnceFromThePanel();
    void aSkinRepaintsTheWholeProgram();
    void aPairThatDoesNotExistRemovesTheSkin();
    void applyBoxesSwitchTheirParts();
    void badSkinFileKeepsTheLook();
    void systemLooks();
    void themesAndReopening();
    void emptyOrMissingStylesFolder();
    void largestFontKeepsEveryControlReachable();
};

void tst_style_window::opensOnceFromThePanel() {
    AppearanceSession s;
    // Taken before the window opens, to prove further down that opening it changes no colour.
    const QPalette startup = QApplication::palette();
    AppearanceWindow *w = s.openStyleWindow();
    QVERIFY(w);
    QMdiSubWindow *frame = AppearanceSession::frameOf(w);
    QCOMPARE(frame->windowTitle(), QStringLiteral("更改样式"));
    QCOMPARE(s.main->mdiArea()->activeSubWindow(), frame);

    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->count(), 2);
    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->tabText(0), QStringLiteral("皮肤"));
    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->tabText(1), QStringLiteral("主题"));
    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->widget(0)->objectName(),
             QStringLiteral("TabControlPage1"));
    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->widget(1)->objectName(),
             QStringLiteral("TabControlPage2"));
    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->currentIndex(), 0);
    QCOMPARE(child<QRadioButton>(w, QStringLiteral("optLocalSkins"))->text(), QStringLiteral("本地皮肤"));
    QCOMPARE(child<QRadioButton>(w, QStringLiteral("optSystemSkins"))->text(), QStringLiteral("系统皮肤"));
    QVERIFY(child<QRadioButton>(w, QStringLiteral("optLocalSkins"))->isChecked());
    QCOMPARE(child<QLabel>(w, QStringLiteral("lblColorScheme"))->text(), QStringLiteral("色彩方案"));
    QCOMPARE(child<QLabel>(w, QStringLiteral("lblFontSize"))->text(), QStringLiteral("字体大小"));
    QCOMPARE(child<QComboBox>(w, QStringLiteral("cboColorScheme"))->accessibleName(),
             QStringLiteral("色彩方案"));
    QCOMPARE(child<QGroupBox>(w, QStringLiteral("frmOptions"))->title(), QStringLiteral("皮肤选项"));
    QCOMPARE(child<QGroupBox>(w, QStringLiteral("frmThemes"))->title(), QStringLiteral("主题"));
    QCOMPARE(child<QPushButton>(w, QStringLiteral("Command1"))->text(), QStringLiteral("离开"));
    // Object name and caption are joined by an equals sign and taken apart again in the loop:
    // section 0 finds the box, the rest is its expected text.
    const QStringList boxes = {QStringLiteral("chkApplyMetrics=应用字体"),
                               QStringLiteral("chkApplyFrameSkin=应用边框"),
                               QStringLiteral("chkApplyColors=应用背景")};
    for (const QString &box : boxes) {
        auto *check = child<QCheckBox>(w, box.section(QLatin1Char('='), 0, 0));
        QCOMPARE(check->text(), box.section(QLatin1Char('='), 1));
        QVERIFY(check->isChecked());
    }
    QStringList themes;
    // Joined in the same form, so that one comparison checks the names, the captions and the order
    // of the eight options.
    for (QRadioButton *option : themeOptions(w))
        themes << option->objectName() + QLatin1Char('=') + option->text();
    QCOMPARE(
        themes,
        (QStringList{QStringLiteral("optOffice2000=Office 2000"), QStringLiteral("optOfficeXp=Office XP"),
                     QStringLiteral("optOffice2003=Office 2003"), QStringLiteral("optBlue=Blue"),
                     QStringLiteral("optOlive=Olive"), QStringLiteral("optMetallic=Metallic"),
                     QStringLiteral("optNativeWinXp=Native WinXP"), QStringLiteral("optWhidbey=Whidbey")}));
    // The command bars start in a theme the window does not offer: Blue stays selected, not applied.
    QVERIFY(child<QRadioButton>(w, QStringLiteral("optBlue"))->isChecked());
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::CommandBars), int(ThemeColors::Automatic));
    QCOMPARE(s.bars()->theme(), int(CommandBar::StartTheme));

    // The local skins are listed; nothing is loaded by opening.
    QCOMPARE(items(child<QListWidget>(w, QStringLiteral("lstSkins"))), localSkins);
    // Both lists stay empty until a skin is chosen, although the startup skin is in use.
    QVERIFY(items(child<QComboBox>(w, QStringLiteral("cboColorScheme"))).isEmpty() &&
            items(child<QComboBox>(w, QStringLiteral("cboFontSize"))).isEmpty());
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("NormalBlue.ini"));
    QCOMPARE(QApplication::palette(), startup);

    s.clickEntry(QStringLiteral("外观设置")); // again: the same window comes forward
    QCOMPARE(s.main->findChildren<AppearanceWindow *>().size(), 1);
    QCOMPARE(s.main->mdiArea()->activeSubWindow(), frame);

    // The pointer turns null when the window is destroyed. Waiting for that tells a window that is
    // really gone from one that is merely hidden, and allows for a deletion that is carried out
    // later by the event loop.
    QPointer<AppearanceWindow> gone(w);
    QTest::mouseClick(child<QPushButton>(w, QStringLiteral("Command1")), Qt::LeftButton);
    QTRY_VERIFY(gone.isNull());
    QVERIFY(s.main->mdiArea()->subWindowList().isEmpty());
}

void tst_style_window::aSkinRepaintsTheWholeProgram() {
    AppearanceSession s;
    // Opened before the skin is chosen, so that the checks below cover a window that already
    // exists and has to be repainted.
    TicketWindow *out = s.openTicketWindow();
    AppearanceWindow *w = s.openStyleWindow();
    // The bars and the panel take their colours through style sheets, so these are kept to see
    // that the skin changes them.
    const QString barsBefore = s.bars()->styleSheet();
    const QString panelBefore = s.panel()->styleSheet();

    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("深色"));
    QCOMPARE(items(child<QComboBox>(w, QStringLiteral("cboColorScheme"))),
             (QStringList{QStringLiteral("石墨"), QStringLiteral("午夜蓝")}));
    QCOMPARE(items(child<QComboBox>(w, QStringLiteral("cboFontSize"))),
             (QStringList{QStringLiteral("标准"), QStringLiteral("大号")}));
    QCOMPARE(child<QComboBox>(w, QStringLiteral("cboColorScheme"))->currentText(), QStringLiteral("石墨"));
    QCOMPARE(child<QComboBox>(w, QStringLiteral("cboFontSize"))->currentText(), QStringLiteral("标准"));
    // One click on the skin has already loaded its first pair, 石墨 with 标准, without any choice in
    // the two lists.
    QCOMPARE(QFileInfo(testSkin().skinPath()).fileName(), QStringLiteral("Dark.cjstyles"));
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("NormalGraphite.ini"));
    // Lets queued events run before the colours of single widgets are read.
    QCoreApplication::processEvents();

    // The open windows, the bars and the function panel.
    QCOMPARE(windowColour(), QColor(0x2B, 0x2B, 0x2B));
    QCOMPARE(out->palette().color(QPalette::Window), QColor(0x2B, 0x2B, 0x2B));
    QCOMPARE(child<QLineEdit>(out, QStringLiteral("txt(8)"))->palette().color(QPalette::Base),
             QColor(0x1E, 0x1E, 0x1E));
    QCOMPARE(child<QListWidget>(w, QStringLiteral("lstSkins"))->palette().color(QPalette::Text),
             QColor(0xE6, 0xE6, 0xE6));
    // The labels on the ticket's own green stay dark enough to read.
    QVERIFY(ThemeColors::contrast(
                child<QLabel>(out, QStringLiteral("lbl(1)"))->palette().color(QPalette::WindowText),
                QColor(198, 219, 89)) > 7);
    QVERIFY(s.bars()->styleSheet() != barsBefore);
    QVERIFY(s.bars()->styleSheet().contains(QStringLiteral("#484c4e"))); // the skin's BarLight
    QVERIFY(s.panel()->styleSheet() != panelBefore);
    QVERIFY(s.panel()->styleSheet().contains(QStringLiteral("#34373a"))); // the skin's PanelLight
    // The cast gives null if another style is in place, so this proves both that the skin's own
    // style is installed and that it paints frames and buttons.
    auto *style = qobject_cast<SkinStyle *>(QApplication::style());
    QVERIFY(style && style->paintsFrames() && style->paintsButtons());
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);

    // The scheme stays at 石墨 while the size changes, so the large variant of the same scheme must
    // follow.
    choose(child<QComboBox>(w, QStringLiteral("cboFontSize")), QStringLiteral("大号"));
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("LargeGraphite.ini"));
    QCOMPARE(QApplication::font().pointSizeF(), 12.0);
    // The bars and the pane's caption are checked on their own, because the application's font
    // alone does not prove that they took it over.
    QCOMPARE(s.bars()->font().pointSizeF(), 12.0);
    QCOMPARE(s.pane()->caption()->font().pointSizeF(), 12.0);
    choose(child<QComboBox>(w, QStringLiteral("cboColorScheme")), QStringLiteral("午夜蓝"));
    // The size chosen before is kept when the scheme changes: 午夜蓝 comes in its large variant.
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("LargeMidnight.ini"));
    QCOMPARE(windowColour(), QColor(0x1F, 0x26, 0x33));

    // A dialog opened later takes the look too.
    QColor dialogWindow;
    // Both values are filled in while the dialog is up and compared after it has been dealt with.
    double dialogPoints = 0;
    ON_DIALOG(
        QStringLiteral("frmCompanyInfo"),
        [&] { QTest::mouseClick(child<QPushButton>(out, QStringLiteral("Command2")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            dialogWindow = dialog->palette().color(QPalette::Window);
            dialogPoints = dialog->font().pointSizeF();
        });
    QCOMPARE(dialogWindow, QColor(0x1F, 0x26, 0x33));
    QCOMPARE(dialogPoints, 12.0);
}

void tst_style_window::aPairThatDoesNotExistRemovesTheSkin() {
    AppearanceSession s;
    // The skin is taken off just long enough to note the plain window colour, and the startup skin
    // is put back before the window opens.
    testSkin().loadSkin(QString(), QString());
    const QColor plain = windowColour();
    testSkin().loadStartupSkin();
    AppearanceWindow *w = s.openStyleWindow();
    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("WinXP Luna"));
    QCOMPARE(items(child<QComboBox>(w, QStringLiteral("cboColorScheme"))),
             (QStringList{QStringLiteral("蓝色"), QStringLiteral("橄榄绿"), QStringLiteral("银色")}));
    QCOMPARE(items(child<QComboBox>(w, QStringLiteral("cboFontSize"))),
             (QStringList{QStringLiteral("标准"), QStringLiteral("大号")}));
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("NormalBlue.ini"));

    choose(child<QComboBox>(w, QStringLiteral("cboFontSize")), QStringLiteral("大号"));
    // The large size of this skin is 10.5 points, where the dark one has 12: the size belongs to
    // the variant, not to the name 大号.
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("LargeBlue.ini"));
    QCOMPARE(QApplication::font().pointSizeF(), 10.5);
    choose(child<QComboBox>(w, QStringLiteral("cboColorScheme")),
           QStringLiteral("橄榄绿")); // no large olive: no skin at all
    // Three schemes and two sizes make six pairs, and this one has no variant. Colour and font
    // must then both return to the plain ones, with nothing of the large blue variant left.
    QVERIFY(!testSkin().isSkinned());
    QCOMPARE(windowColour(), plain);
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    QVERIFY(MsgBox::Test::takeShown().isEmpty()); // not a fault: nothing to say
    // The lists keep their choices while no skin is loaded, so going back to 标准 meets 橄榄绿 and
    // finds a variant again.
    choose(child<QComboBox>(w, QStringLiteral("cboFontSize")), QStringLiteral("标准"));
    QVERIFY(testSkin().isSkinned());
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("NormalHomestead.ini"));
    QCOMPARE(QApplication::palette().color(QPalette::Button), QColor(0xE4, 0xE8, 0xC9));
}

void tst_style_window::applyBoxesSwitchTheirParts() {
    AppearanceSession s;
    TicketWindow *out = s.openTicketWindow();
    // Without a skin the palette and the tint of the bars are the desktop's, which is what
    // switching off the colours must bring back.
    testSkin().loadSkin(QString(), QString());
    QCoreApplication::processEvents();
    const QPalette plain = QApplication::palette();
    const ThemeColors::Tint plainTint = testSkin().colors().tint(ThemeColors::CommandBars);
    AppearanceWindow *w = s.openStyleWindow();
    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("深色"));
    // The large size is chosen so that 12 points can be told from the desktop's 9 when the font
    // box is switched.
    choose(child<QComboBox>(w, QStringLiteral("cboFontSize")), QStringLiteral("大号"));
    // The ticket window's caption, active.
    const auto caption = [&] {
        // The clicks in the style window make that one active, so the ticket window is activated
        // again before each look at its caption. Otherwise an active caption would be compared
        // with an inactive one.
        s.main->mdiArea()->setActiveSubWindow(AppearanceSession::frameOf(out));
        QCoreApplication::processEvents();
        return AppearanceSession::frameOf(out)->grab().toImage().pixelColor(40, 8);
    };
    const QColor skinnedCaption = caption();
    auto *style = qobject_cast<SkinStyle *>(QApplication::style());
    // The pointer is used to the end of the test: the boxes are expected to switch parts within
    // this one style object, not to install another.
    QVERIFY(style);

    click(
        child<QCheckBox>(w, QStringLiteral("chkApplyColors"))); // off: the desktop's colours, the frames stay
    // All three bits are 7; without the colours, bit 4, that leaves 3. The checks that follow show
    // that the frames and the font do not move with the colours.
    QCOMPARE(testSkin().applyOptions(), 3);
    QCOMPARE(QApplication::palette().color(QPalette::Window), plain.color(QPalette::Window));
    QVERIFY(testSkin().colors().tint(ThemeColors::CommandBars) == plainTint);
    QVERIFY(!style->paintsButtons());
    QVERIFY(style->paintsFrames());
    QCOMPARE(caption(), skinnedCaption);
    QCOMPARE(QApplication::font().pointSizeF(), 12.0);
    click(child<QCheckBox>(w, QStringLiteral("chkApplyColors")));
    QCOMPARE(windowColour(), QColor(0x2B, 0x2B, 0x2B));
    QVERIFY(style->paintsButtons());

    click(
        child<QCheckBox>(w, QStringLiteral("chkApplyFrameSkin"))); // off: the frames in the desktop's colours
    // 7 without bit 2. The frame colour of the engine becomes invalid, which stands for the
    // desktop's own frames.
    QCOMPARE(testSkin().applyOptions(), 5);
    QVERIFY(!style->paintsFrames());
    QVERIFY(!testSkin().colors().frameColor().isValid());
    QVERIFY(caption() != skinnedCaption);
    QCOMPARE(windowColour(), QColor(0x2B, 0x2B, 0x2B));
    click(child<QCheckBox>(w, QStringLiteral("chkApplyFrameSkin")));
    // Switching the box back must give exactly the same caption pixel as at the start, so nothing
    // may be lost while the frames are off.
    QCOMPARE(caption(), skinnedCaption);
    QVERIFY(testSkin().colors().frameColor().isValid());

    QVERIFY(child<QComboBox>(w, QStringLiteral("cboFontSize"))->isEnabled());
    click(child<QCheckBox>(
        w, QStringLiteral("chkApplyMetrics"))); // off: the desktop's font size; the size list rests
    // 7 without bit 1. The font falls back to 9 points while the colours of the skin stay.
    QCOMPARE(testSkin().applyOptions(), 6);
    QVERIFY(!child<QComboBox>(w, QStringLiteral("cboFontSize"))->isEnabled());
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    QCOMPARE(windowColour(), QColor(0x2B, 0x2B, 0x2B));
    click(child<QCheckBox>(w, QStringLiteral("chkApplyMetrics")));
    QVERIFY(child<QComboBox>(w, QStringLiteral("cboFontSize"))->isEnabled());
    // The size list had kept 大号 while it was disabled, so the font returns to 12 points without a
    // new choice.
    QCOMPARE(QApplication::font().pointSizeF(), 12.0);
    QCOMPARE(testSkin().applyOptions(), 7);
}

void tst_style_window::badSkinFileKeepsTheLook() {
    AppearanceSession s;
    AppearanceWindow *w = s.openStyleWindow();
    const QPalette before = QApplication::palette();
    // These are the two files spoilt below. In the bytes written, the literal is split after \x7f
    // because E is a hexadecimal digit too and would otherwise be read as part of the escape; the
    // length 7 counts the bytes without the closing zero.
    const QString dark = s.home.file(QStringLiteral("Styles/Dark.cjstyles"));
    const QString classic = s.home.file(QStringLiteral("Styles/Classic.cjstyles"));
    // The files change after they were listed.
    writeBytes(dark, QByteArray("\x7f"
                                "ELF\x02\x01\x01",
                                7));
    // The removal itself is verified, since a file left in place would load and make the second
    // half of the test meaningless.
    QVERIFY(QFile::remove(classic));

    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("深色"));
    // Taking the messages also clears them, so each later count covers the clicks since this
    // point.
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("皮肤文件“%1”无法使用：不是文本文件。\n当前外观保持不变。")
                                .arg(QDir::toNativeSeparators(dark)));
    QCOMPARE(shown[0].title, QStringLiteral("更改样式"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    // A refused skin must leave palette and variant as they were; the load may not take the old
    // skin off before it knows that the new file is good.
    QCOMPARE(QApplication::palette(), before);
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("NormalBlue.ini"));

    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("经典"));
    shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].text.contains(QStringLiteral("文件不存在或无法读取")));
    QCOMPARE(QApplication::palette(), before);

    // Listing again leaves both out; the rest still works.
    click(child<QRadioButton>(w, QStringLiteral("optLocalSkins")));
    // Listing reads the folder afresh: the unreadable file and the missing one both disappear, and
    // the order of the others is unchanged.
    QCOMPARE(items(child<QListWidget>(w, QStringLiteral("lstSkins"))),
             (QStringList{QStringLiteral("高对比度"), QStringLiteral("WinXP Luna")}));
    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("高对比度"));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    // A good skin loads normally after two refusals, so a failure leaves nothing behind that
    // blocks the next choice.
    QCOMPARE(windowColour(), QColor(Qt::black));
}

void tst_style_window::systemLooks() {
    AppearanceSession s;
    // Notes the palette of the bare desktop, which a system look is expected to show, and then
    // returns to the startup skin.
    testSkin().loadSkin(QString(), QString());
    QCoreApplication::processEvents();
    const QPalette desktop = QApplication::palette();
    testSkin().loadStartupSkin();
    AppearanceWindow *w = s.openStyleWindow();
    click(child<QRadioButton>(w, QStringLiteral("optSystemSkins")));
    QVERIFY(child<QRadioButton>(w, QStringLiteral("optSystemSkins"))->isChecked());
    QCOMPARE(items(child<QListWidget>(w, QStringLiteral("lstSkins"))), QStyleFactory::keys());
    QVERIFY(items(child<QListWidget>(w, QStringLiteral("lstSkins"))).contains(QStringLiteral("Fusion")));
    QVERIFY(items(child<QComboBox>(w, QStringLiteral("cboColorScheme"))).isEmpty());

    // Windows is preferred because it differs from Fusion. Where it is not offered Fusion serves,
    // whose presence has just been checked.
    const QString other = QStyleFactory::keys().contains(QStringLiteral("Windows"))
                              ? QStringLiteral("Windows")
                              : QStringLiteral("Fusion");
    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), other);
    QCOMPARE(items(child<QComboBox>(w, QStringLiteral("cboColorScheme"))),
             QStringList{QStringLiteral("系统默认")});
    QCOMPARE(items(child<QComboBox>(w, QStringLiteral("cboFontSize"))),
             QStringList{QStringLiteral("系统默认")});
    // Both sides are put in lower case, since the name a style reports and the key it is created
    // by may differ in case.
    QCOMPARE(QApplication::style()->name().toLower(), other.toLower());
    // A system look replaces the skin's style as well as its colours: the style is the plain Qt
    // one and the engine counts as not skinned.
    QVERIFY(!qobject_cast<SkinStyle *>(QApplication::style()));
    QVERIFY(!testSkin().isSkinned());
    QCOMPARE(QApplication::palette(), desktop);
    QVERIFY(MsgBox::Test::takeShown().isEmpty());

    // Goes back the other way, to show that the skin's own style is installed again after a system
    // style has taken its place.
    click(child<QRadioButton>(w, QStringLiteral("optLocalSkins")));
    QCOMPARE(items(child<QListWidget>(w, QStringLiteral("lstSkins"))), localSkins);
    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("经典"));
    QVERIFY(qobject_cast<SkinStyle *>(QApplication::style()));
    QCOMPARE(windowColour(), QColor(0xD4, 0xD0, 0xC8));
}

void tst_style_window::themesAndReopening() {
    AppearanceSession s;
    AppearanceWindow *w = s.openStyleWindow();
    clickTab(child<QTabWidget>(w, QStringLiteral("TabControl")), 1);
    QCOMPARE(child<QTabWidget>(w, QStringLiteral("TabControl"))->currentIndex(), 1);
    click(child<QRadioButton>(w, QStringLiteral("optOlive")));
    // The colour theme goes to the bars and to the task panels alike, while the shape of the bars
    // and the pane is that of Office 2003.
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::CommandBars), int(ThemeColors::Olive));
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::TaskPanels), int(ThemeColors::Olive));
    QCOMPARE(s.bars()->theme(), int(CommandBar::Office2003));
    QCOMPARE(s.pane()->theme(), int(DockPane::Office2003));
    QVERIFY(s.bars()->styleSheet().contains(QStringLiteral("#f4f7de"))); // the olive band
    QVERIFY(s.panel()->styleSheet().contains(QStringLiteral("#ccd9ad")));
    click(child<QRadioButton>(w, QStringLiteral("optWhidbey")));
    QCOMPARE(s.bars()->theme(), int(CommandBar::Whidbey));
    QCOMPARE(s.pane()->theme(), int(DockPane::Whidbey));
    // Whidbey has no colour of its own, so the olive chosen before must be reset and not linger
    // under the new shape.
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::CommandBars), int(ThemeColors::Automatic));
    // Leaves three traces for the reopening below: a colour theme, a cleared font bit and the list
    // of system looks.
    click(child<QRadioButton>(w, QStringLiteral("optMetallic")));
    clickTab(child<QTabWidget>(w, QStringLiteral("TabControl")), 0);
    click(child<QCheckBox>(w, QStringLiteral("chkApplyMetrics")));
    click(child<QRadioButton>(w, QStringLiteral("optSystemSkins")));
    QCOMPARE(testSkin().applyOptions(), 6);

    // Waits for the old window to be destroyed, so that the one opened next is a new one with
    // freshly loaded controls.
    QPointer<AppearanceWindow> gone(w);
    QTest::mouseClick(child<QPushButton>(w, QStringLiteral("Command1")), Qt::LeftButton);
    QTRY_VERIFY(gone.isNull());
    // Closing keeps the look.
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::CommandBars), int(ThemeColors::Metallic));
    QCOMPARE(s.bars()->theme(), int(CommandBar::Office2003));

    // Reopened: the theme of the bars is shown again and applied with the
    // skin's own colours; the local skins are listed; every box is checked.
    w = s.openStyleWindow();
    // Metallic was chosen, but the window reads back the theme of the bars, which is Office 2003
    // for Metallic too. Selecting that option applies it, and the colour theme becomes automatic.
    QVERIFY(child<QRadioButton>(w, QStringLiteral("optOffice2003"))->isChecked());
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::CommandBars), int(ThemeColors::Automatic));
    QCOMPARE(testSkin().colors().systemTheme(ThemeColors::TaskPanels), int(ThemeColors::Automatic));
    QVERIFY(child<QRadioButton>(w, QStringLiteral("optLocalSkins"))->isChecked());
    QCOMPARE(items(child<QListWidget>(w, QStringLiteral("lstSkins"))), localSkins);
    for (QCheckBox *box : {child<QCheckBox>(w, QStringLiteral("chkApplyMetrics")),
                           child<QCheckBox>(w, QStringLiteral("chkApplyFrameSkin")),
                           child<QCheckBox>(w, QStringLiteral("chkApplyColors"))})
        QVERIFY(box->isChecked());
    QVERIFY(child<QComboBox>(w, QStringLiteral("cboFontSize"))->isEnabled());
    QCOMPARE(testSkin().applyOptions(), 6);                        // the engine's own options are kept
    click(child<QCheckBox>(w, QStringLiteral("chkApplyMetrics"))); // a click on a checked box clears its bit
    // The box shows a check although the bit is already clear. Clearing it again changes nothing,
    // and the next click, which checks the box, raises 6 to 7.
    QCOMPARE(testSkin().applyOptions(), 6);
    click(child<QCheckBox>(w, QStringLiteral("chkApplyMetrics")));
    QCOMPARE(testSkin().applyOptions(), 7);
}

void tst_style_window::emptyOrMissingStylesFolder() {
    AppearanceSession s;
    // The folder goes before the window opens, so the first listing meets a folder that does not
    // exist.
    QVERIFY(QDir(s.home.file(QStringLiteral("Styles"))).removeRecursively());
    AppearanceWindow *w = s.openStyleWindow();
    QVERIFY(items(child<QListWidget>(w, QStringLiteral("lstSkins"))).isEmpty());
    QVERIFY(items(child<QComboBox>(w, QStringLiteral("cboColorScheme"))).isEmpty() &&
            items(child<QComboBox>(w, QStringLiteral("cboFontSize"))).isEmpty());
    // The second listing meets a folder that exists but is empty. Both cases must give empty lists
    // without a message.
    QDir().mkpath(s.home.file(QStringLiteral("Styles")));
    click(child<QRadioButton>(w, QStringLiteral("optLocalSkins")));
    QVERIFY(items(child<QListWidget>(w, QStringLiteral("lstSkins"))).isEmpty());
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    click(themeOptions(w).first()); // themes work without any skin
    QCOMPARE(s.bars()->theme(), int(CommandBar::Office2000));
}

// At the largest font a skin may ask for, the window stays inside the main
// window, 离开 in sight, and the keyboard reaches every control, each
// scrolled into sight in its turn.
void tst_style_window::largestFontKeepsEveryControlReachable() {
    AppearanceSession s;
    // The skin with the huge font is made from a shipped one, so its entries are as complete as a
    // real skin's and just the size is unusual.
    const QByteArray luna = readBytes(s.home.file(QStringLiteral("Styles/WinXP.Luna.cjstyles")));
    const qsizetype normal = luna.indexOf("[NormalBlue.ini]");
    QVERIFY(normal >= 0);
    // Cuts one section out of the file, from its heading up to the line break before the next
    // heading.
    QByteArray variant = luna.mid(normal, luna.indexOf("\n[", normal + 1) - normal);
    // File name and size name are replaced along with the points, so that the new variant can be
    // told from the one it was copied from.
    variant.replace("[NormalBlue.ini]", "[HugeBlue.ini]");
    variant.replace("FontSize=标准", "FontSize=特大");
    const qsizetype size = variant.indexOf("FontPointSize=");
    // Replaces from the key to the end of its line, whatever number stood there.
    variant.replace(size, variant.indexOf('\n', size) - size, "FontPointSize=48");
    // Written before the window opens, because opening it lists the folder.
    writeBytes(s.home.file(QStringLiteral("Styles/Huge.cjstyles")), "[Skin]\nName=特大字\n\n" + variant);

    AppearanceWindow *w = s.openStyleWindow();
    clickRow(child<QListWidget>(w, QStringLiteral("lstSkins")), QStringLiteral("特大字"));
    QCOMPARE(testSkin().iniFileName(), QStringLiteral("HugeBlue.ini"));
    QCOMPARE(QApplication::font().pointSizeF(), 48.0);
    QMdiSubWindow *frame = AppearanceSession::frameOf(w);
    // The area in which the sub-windows lie. All positions below are converted to its coordinates,
    // so that controls from different parents can be compared.
    QWidget *room = s.main->mdiArea()->viewport();
    // Seen: inside the main window's client area and inside the window's own
    // pages; a control larger than the pages at least with its top left corner
    // (the first rows of the skin list).
    const auto inSight = [&](QWidget *control) {
        // Where the control would lie if nothing hid it. mapTo() does not clip, so a control that
        // is scrolled away gets a position outside the visible part.
        QRect shown(control->mapTo(room, QPoint(0, 0)), control->size());
        auto *pages = child<QAbstractScrollArea>(w, QStringLiteral("scrPages"));
        QRect sight = room->rect();
        // Controls on the pages must also lie within the scroll area's port; those outside it,
        // like the button to leave, are measured against the main window alone.
        if (pages && pages->isAncestorOf(control)) {
            const QWidget *port = pages->viewport();
            sight &= QRect(port->mapTo(room, QPoint(0, 0)), port->size());
            // A control that takes more than half of the port in either direction is reduced to
            // its top left 64 by 64 pixels. In a port 400 high, a list 300 high need only show
            // that corner.
            if (shown.height() > sight.height() / 2 || shown.width() > sight.width() / 2)
                shown.setSize(shown.size().boundedTo(QSize(64, 64)));
        }
        return sight.contains(shown);
    };
    // Every control has the room its 48-point text needs, and the window takes
    // what the main window can give before its pages scroll.
    const auto roomy = [](QWidget *control) {
        return control->width() >= control->minimumSizeHint().width() &&
               control->height() >= control->minimumSizeHint().height();
    };
    // Window and controls reach their sizes over several turns of the event loop, so the first
    // check waits, and the loop below can then test each control once.
    QTRY_VERIFY(room->rect().contains(frame->geometry()) &&
                roomy(child<QRadioButton>(w, QStringLiteral("optLocalSkins"))) &&
                roomy(child<QLabel>(w, QStringLiteral("lblFontSize"))));
    // Hidden controls are passed over, since the page that is not on top has not necessarily been
    // laid out.
    for (QWidget *control : w->findChildren<QWidget *>())
        if (control->isVisible() && (qobject_cast<QAbstractButton *>(control) ||
                                     qobject_cast<QLabel *>(control) || qobject_cast<QComboBox *>(control)))
            QVERIFY2(roomy(control), qPrintable(control->objectName()));
    // The smaller of the two is the least allowed: with room for 1000 and a wish for 1400 the
    // window must be at least 1000 wide, with a wish for 800 at least 800.
    QVERIFY(frame->width() >= qMin(room->width(), w->sizeHint().width()));
    QVERIFY(frame->height() >= qMin(room->height(), w->sizeHint().height()));
    QVERIFY(child<QPushButton>(w, QStringLiteral("Command1"))->isVisible() &&
            inSight(child<QPushButton>(w, QStringLiteral("Command1"))));
    QDir().mkpath(QStringLiteral("appearance"));
    QVERIFY(frame->grab().save(
        QDir::current().filePath(QStringLiteral("appearance/appearance-window-48pt.png"))));

    // The controls that the Tab key has to reach, in any order. The option that gets the focus
    // first is left out, as it is the starting point.
    const QList<QWidget *> controls = {child<QListWidget>(w, QStringLiteral("lstSkins")),
                                       child<QComboBox>(w, QStringLiteral("cboColorScheme")),
                                       child<QComboBox>(w, QStringLiteral("cboFontSize")),
                                       child<QCheckBox>(w, QStringLiteral("chkApplyMetrics")),
                                       child<QCheckBox>(w, QStringLiteral("chkApplyFrameSkin")),
                                       child<QCheckBox>(w, QStringLiteral("chkApplyColors")),
                                       child<QPushButton>(w, QStringLiteral("Command1"))};
    // A set, so that a control passed twice counts once.
    QSet<QWidget *> reached;
    s.main->activateWindow();
    // Key presses follow the focus, and there is no focus widget in a program whose window is not
    // active.
    QVERIFY(QTest::qWaitForWindowActive(s.main));
    child<QRadioButton>(w, QStringLiteral("optLocalSkins"))->setFocus();
    // The limit of 30 presses ends the loop when a control cannot be reached; the count after it
    // then fails instead of the test running on.
    for (int press = 0; press < 30 && reached.size() < controls.size(); ++press) {
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        if (controls.contains(focus)) {
            // Checked at the moment the control has the focus, because the pages may scroll on
            // with the next press. The message gives its place and size in the main window.
            QVERIFY2(inSight(focus), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                    .arg(focus->objectName())
                                                    .arg(focus->mapTo(room, QPoint(0, 0)).x())
                                                    .arg(focus->mapTo(room, QPoint(0, 0)).y())
                                                    .arg(focus->width())
                                                    .arg(focus->height())));
            reached << focus;
        }
        // Sent to the widget that has the focus now, so each press moves on from there just as a
        // user's would.
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(reached.size(), controls.size());
    // The themes page too: the arrow keys walk its options, each chosen and
    // scrolled into sight in its turn.
    clickTab(child<QTabWidget>(w, QStringLiteral("TabControl")), 1);
    themeOptions(w).first()->setFocus();
    QSet<QWidget *> walked;
    // Space chooses the first option; three times Down, one Right and three times Up then pass the
    // other seven, down one column of four and up the next.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Right,
                              Qt::Key_Up, Qt::Key_Up, Qt::Key_Up}) {
        QTest::keyClick(QApplication::focusWidget(), key);
        auto *option = qobject_cast<QRadioButton *>(QApplication::focusWidget());
        QVERIFY(option && themeOptions(w).contains(option));
        // An arrow key must both choose the option and bring it into sight, so that the keyboard
        // user sees what was chosen.
        QVERIFY2(option->isChecked() && inSight(option), qPrintable(option->objectName()));
        walked << option;
    }
    // Eight keys and eight options: the sizes agree only if no key stayed in place or returned to
    // an option already visited.
    QCOMPARE(walked.size(), themeOptions(w).size());
    // The button to leave must still be in sight after the themes page has been scrolled from end
    // to end.
    QVERIFY(inSight(child<QPushButton>(w, QStringLiteral("Command1"))));
    QVERIFY(frame->grab().save(
        QDir::current().filePath(QStringLiteral("appearance/appearance-window-48pt-themes.png"))));
}

VORLANE_GUI_TEST_MAIN(tst_style_window)
#include "tst_style_window.moc"
