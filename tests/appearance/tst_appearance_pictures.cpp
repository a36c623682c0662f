/*
 * Drives a real main window by mouse and keyboard through the shipped skins and the eight themes,
 * grabs widgets as images and saves pictures for a person to look at. The checks rest on
 * colourDistance, which compares how much area each colour covers, so they notice repainting but
 * not moved widgets. Both tests fill in the ticket window first, so its contents stay the same
 * while the look changes. After each change pending events are processed before anything is
 * grabbed, so that queued repaints and layouts are in the picture.
 */
#include "AppearanceSession.h"
#include "appearance/StyleForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace {

// The path is relative to the test's working directory. The folder is made here because QImage and
// QPixmap do not create missing folders when saving; mkpath also succeeds when it already exists.
QString picture(const QString &name) {
    QDir().mkpath(QStringLiteral("appearance"));
    return QDir::current().filePath(QStringLiteral("appearance/") + name + QStringLiteral(".png"));
}

// The ticket window in its adding mode, with a few boxes filled in.
void fillTicket(TicketWindow *out) {
    clickToolbar(out, QStringLiteral("add"));
    const QStringList texts = {QStringLiteral("C30"),        QStringLiteral("5-25"),
                               QStringLiteral("P.O 42.5"),   QStringLiteral("180±20"),
                               QStringLiteral("泵送剂"),     QStringLiteral("12"),
                               QStringLiteral("城建三公司"), QStringLiteral("滨江花园")};
    // The boxes are numbered from 2: texts[0], "C30", goes into txt(2) and texts[7] into txt(9).
    for (int i = 0; i < texts.size(); ++i)
        typeText(child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i + 2)), texts[i]);
}

} // namespace

class tst_appearance_pictures : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyShippedVariant();
    void eightThemes();
};

// The main window with the ticket window under every variant of every shipped
// skin; each variant repaints the ticket window, each colour scheme its own way.
void tst_appearance_pictures::everyShippedVariant() {
    // Its destructor deletes the main window and resets the shared look, also when a failed check
    // returns early, so the next test starts afresh.
    AppearanceSession s;
    AppearanceWindow *style = s.openStyleWindow();
    TicketWindow *out = s.openTicketWindow();
    fillTicket(out);
    QMdiSubWindow *ticket = AppearanceSession::frameOf(out);
    // The reference picture has to be taken with no skin loaded and the ticket already filled in,
    // or the distances below would also measure the typed text.
    testSkin().loadSkin(QString(), QString());
    QCoreApplication::processEvents();
    const QImage plain = ticket->grab().toImage();

    QElapsedTimer clock;
    clock.start();
    int variants = 0;
    // 1 is the largest distance colourDistance can give, so the first measured value replaces it.
    double leastFromPlain = 1, leastBetweenSchemes = 1;
    for (const SkinDescription &skin : style->form()->descriptions()) {
        QMap<QString, QImage> schemes; // one ticket picture per colour scheme
        for (const SkinVariant &v : skin.variants) {
            // The skin's row comes first, then its scheme and size. All three are chosen again for
            // each variant, and choose sends no key when the entry is already current.
            clickRow(child<QListWidget>(style, QStringLiteral("lstSkins")), skin.name);
            choose(child<QComboBox>(style, QStringLiteral("cboColorScheme")), v.colorScheme);
            choose(child<QComboBox>(style, QStringLiteral("cboFontSize")), v.fontSize);
            // Proves that the clicks and keys loaded exactly this variant before its picture is
            // judged.
            QCOMPARE(testSkin().skinPath(), skin.path);
            QCOMPARE(testSkin().iniFileName(), v.iniFileName);
            // The choices were made in the appearance window; the ticket window is brought back to
            // the front for the picture.
            s.main->mdiArea()->setActiveSubWindow(ticket);
            QCoreApplication::processEvents();
            const QString name = QFileInfo(skin.path).completeBaseName() + QLatin1Char('-') +
                                 QFileInfo(v.iniFileName).completeBaseName();
            // Saved before the colour checks, so that a variant that fails them still leaves its
            // picture.
            QVERIFY(s.main->grab().save(picture(QStringLiteral("skin-") + name)));
            ++variants;

            const QImage look = ticket->grab().toImage();
            const double fromPlain = colourDistance(plain, look);
            // If 30% of the area turns from one colour to another not used before, the distance is
            // (0.3 + 0.3) / 2 = 0.3, which passes.
            QVERIFY2(fromPlain > 0.25, qPrintable(QStringLiteral("%1: %2").arg(name).arg(fromPlain)));
            leastFromPlain = qMin(leastFromPlain, fromPlain);
            // Only the first variant of each scheme is kept; its further font sizes are compared
            // with the unskinned picture but not with other schemes.
            if (!schemes.contains(v.colorScheme))
                schemes.insert(v.colorScheme, look);
        }
        const QStringList names = schemes.keys();
        // Each pair is compared once: three schemes give three comparisons, a single scheme none.
        for (int i = 0; i < names.size(); ++i)
            for (int j = i + 1; j < names.size(); ++j) {
                const double apart = colourDistance(schemes[names[i]], schemes[names[j]]);
                QVERIFY2(
                    apart > 0.02,
                    qPrintable(
                        QStringLiteral("%1: %2 and %3 %4").arg(skin.name, names[i], names[j]).arg(apart)));
                leastBetweenSchemes = qMin(leastBetweenSchemes, apart);
            }
    }
    // Every variant section of the shipped files was pictured.
    int sections = 0;
    // A line that opens a section adds 1 unless it is the [Skin] header. The total is counted from
    // the files themselves, so a variant missing from descriptions() makes the comparison fail.
    for (const QFileInfo &file : QDir(s.home.file(QStringLiteral("Styles"))).entryInfoList(QDir::Files))
        for (const QByteArray &line : readBytes(file.filePath()).split('\n'))
            sections += line.startsWith('[') && !line.startsWith("[Skin]");
    QCOMPARE(variants, sections);
    qInfo("%d variants in %lld ms; colour distance of the ticket window: at least %.3f from no skin, "
          "%.3f between two colour schemes of one skin",
          variants, static_cast<long long>(clock.elapsed()), leastFromPlain, leastBetweenSchemes);

    // The appearance window itself, in front: under the startup skin, and
    // both its pages under the large high-contrast skin.
    clickRow(child<QListWidget>(style, QStringLiteral("lstSkins")), QStringLiteral("WinXP Luna"));
    choose(child<QComboBox>(style, QStringLiteral("cboColorScheme")), QStringLiteral("蓝色"));
    s.main->mdiArea()->setActiveSubWindow(AppearanceSession::frameOf(style));
    QCoreApplication::processEvents();
    QVERIFY(s.main->grab().save(picture(QStringLiteral("appearance-window"))));
    clickRow(child<QListWidget>(style, QStringLiteral("lstSkins")), QStringLiteral("高对比度"));
    choose(child<QComboBox>(style, QStringLiteral("cboFontSize")), QStringLiteral("大号"));
    QCoreApplication::processEvents();
    QVERIFY(s.main->grab().save(picture(QStringLiteral("appearance-window-large"))));
    QTest::mouseClick(child<QTabWidget>(style, QStringLiteral("TabControl"))->tabBar(), Qt::LeftButton, {},
                      child<QTabWidget>(style, QStringLiteral("TabControl"))->tabBar()->tabRect(1).center());
    QCoreApplication::processEvents();
    QVERIFY(s.main->grab().save(picture(QStringLiteral("appearance-window-large-themes"))));
}

// Under the startup skin, each of the eight themes gives the command bar, the
// docking pane's caption and the function panel a look of its own.
void tst_appearance_pictures::eightThemes() {
    AppearanceSession s;
    TicketWindow *out = s.openTicketWindow();
    fillTicket(out);
    AppearanceWindow *style = s.openStyleWindow();
    // The theme options are on the second page, which must be in front for mouse clicks to reach
    // them.
    QTest::mouseClick(child<QTabWidget>(style, QStringLiteral("TabControl"))->tabBar(), Qt::LeftButton, {},
                      child<QTabWidget>(style, QStringLiteral("TabControl"))->tabBar()->tabRect(1).center());
    struct Look {
        QString name;
        QImage whole, bar, caption, panel;
    };
    QList<Look> looks;
    for (QRadioButton *option : themeOptions(style)) {
        // Clicks near the left edge, on the option's mark, because a radio button ignores clicks
        // beyond its mark and text.
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        QVERIFY(option->isChecked());
        s.main->mdiArea()->setActiveSubWindow(AppearanceSession::frameOf(out));
        QCoreApplication::processEvents();
        const QString name = option->objectName().mid(3);
        Look look{name, s.main->grab().toImage(), s.bars()->grab().toImage(),
                  s.pane()->titleBarWidget()->grab().toImage(), s.functionPanel()->grab().toImage()};
        // The look is appended only afterwards, so the file numbers run from 0 to 7 in the order
        // of themeOptions.
        QVERIFY(look.whole.save(picture(QStringLiteral("theme-%1-%2").arg(looks.size()).arg(name))));
        looks << look;
    }
    QCOMPARE(looks.size(), 8);
    double least[3] = {1, 1, 1};
    // Eight looks give 28 pairs, so a theme may not resemble any other, not just its neighbour.
    for (int i = 0; i < looks.size(); ++i)
        for (int j = i + 1; j < looks.size(); ++j) {
            const Look &a = looks[i], &b = looks[j];
            const QString pair = a.name + QStringLiteral(" and ") + b.name;
            // This compares pixel by pixel; the part checks below ask for a minimum difference in
            // colour.
            QVERIFY2(a.whole != b.whole, qPrintable(pair));
            const double parts[3] = {colourDistance(a.bar, b.bar), colourDistance(a.caption, b.caption),
                                     colourDistance(a.panel, b.panel)};
            QVERIFY2(parts[0] > 0.3, qPrintable(pair + QStringLiteral(": command bar %1").arg(parts[0])));
            QVERIFY2(parts[1] > 0.1, qPrintable(pair + QStringLiteral(": pane caption %1").arg(parts[1])));
            QVERIFY2(parts[2] > 0.01, qPrintable(pair + QStringLiteral(": function panel %1").arg(parts[2])));
            // Index 0 is the command bar, 1 the pane caption and 2 the function panel, as in parts
            // and the closing message. The three minima may come from different pairs.
            for (int k = 0; k < 3; ++k)
                least[k] = qMin(least[k], parts[k]);
        }
    qInfo("closest pair: command bar %.3f, pane caption %.3f, function panel %.3f", least[0], least[1],
          least[2]);
}

VORLANE_GUI_TEST_MAIN(tst_appearance_pictures)
#include "tst_appearance_pictures.moc"
