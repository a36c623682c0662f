/*
 * Exercises the desktop building blocks through what a user would see: grid cells and clicks, twip
 * conversion, font choice, message boxes, printed pages, the clock and skins. Tests that need
 * shipped files create a TestHome, have AppHome lay the files out, and only then read them from
 * that home. The clock and the applied skin are shared by the whole process, so their tests return
 * them to the plain state at the end. Message boxes and the printer run through test hooks, which
 * are set before the call under test.
 */
#include "GuiTest.h"
#include "TestHome.h"
#include "appearance/SkinFile.h"
#include "appearance/SkinFramework.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/FlexGrid.h"
#include "foundation/Twips.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QSignalSpy>
#include <QTableView>

// Qt Test runs the private slots in the order they are declared here. A failed QCOMPARE or QVERIFY
// returns from its slot at once, so the rest of that slot is skipped and the next one starts.
class tst_gui_foundation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void styleGridStripesRows();
    void gridCellsAndClicks();
    void twipsFollowTheScreen();
    void songFaceForSimSun();
    void messageBoxSeam();
    void printerSeamWritesPdf();
    void clockCanBeFixed();
    void skinFileDescribesVariants();
    void skinEnginePaintsAndRemoves();
};

void tst_gui_foundation::styleGridStripesRows() {
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(4); // header and three data rows
    grid.setTextMatrix(0, 1, QStringLiteral("编号"));
    StyleGrid(&grid);

    // Stripes go by grid row number: rows 1 and 3 take the odd colour, row 2 the even one. Row 0
    // is the header and has its own colours.
    const QColor odd(240, 248, 224), even(224, 248, 224);
    for (int c = 0; c < 4; ++c) {
        QCOMPARE(grid.cellBackColor(1, c), odd);
        QCOMPARE(grid.cellBackColor(2, c), even);
        QCOMPARE(grid.cellBackColor(3, c), odd);
        QCOMPARE(grid.cellBackColor(0, c), QColor(190, 218, 178));
        QCOMPARE(grid.cellForeColor(0, c), QColor(Qt::black));
        QCOMPARE(grid.cellAlignment(0, c), Qt::AlignCenter);
    }
    QVERIFY(grid.redraw());
    QVERIFY(grid.scrollTrack());
    // What the view shows: the header row in the header, the data rows below.
    auto *model = grid.view()->model();
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("编号"));
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(190, 218, 178));
    // The model leaves out the header, so model row 1 is grid row 2 and must show the even colour.
    QCOMPARE(model->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), even);
}

void tst_gui_foundation::gridCellsAndClicks() {
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(1);
    grid.setColWidth(0, 600);
    grid.setColWidth(1, 1500);
    grid.setColWidth(2, 0); // hidden
    grid.setRedraw(false);
    // A tab starts the next cell. Both lines go below the header, giving three rows, and the
    // second line has no third field, so its last cell reads back empty.
    grid.addItem(QStringLiteral("1\t001\t张三"));
    grid.addItem(QStringLiteral("2\t002"));
    grid.setRedraw(true);
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.textMatrix(1, 2), QStringLiteral("张三"));
    QCOMPARE(grid.textMatrix(2, 2), QString());
    QCOMPARE(grid.view()->model()->rowCount(), 2);
    // The tolerance is one pixel at 96 dpi: 1440 twips per inch / 96 = 15 twips.
    QVERIFY(qAbs(grid.colWidth(1) - 1500) <= 15);
    QVERIFY(grid.view()->isColumnHidden(2));

    grid.resize(400, 200);
    grid.show();
    // The click needs a window that is on screen and laid out; before that the cell rectangle
    // could not be relied on.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &FlexGrid::cellClicked);
    const QRect cell = grid.view()->visualRect(grid.view()->model()->index(1, 1));
    // visualRect gives viewport coordinates, and item views take their mouse events there, so the
    // click goes to the viewport and not to the grid itself.
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks[0][0].toInt(), 2); // grid row 2: the second data row
    QCOMPARE(clicks[0][1].toInt(), 1);
    QCOMPARE(grid.row(), 2);

    // One row means the header alone, which the model reports as no rows.
    grid.setRows(1);
    QCOMPARE(grid.view()->model()->rowCount(), 0);
}

void tst_gui_foundation::twipsFollowTheScreen() {
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    // An inch is 1440 twips, so it must come out as the screen's own dpi. At 96 dpi the rectangle
    // below is 96, 48, 192, 24.
    QCOMPARE(Twips::toPx(1440), dpi);
    QCOMPARE(Twips::toPx(0), 0);
    QCOMPARE(Twips::rect(1440, 720, 2880, 360), QRect(dpi, dpi / 2, 2 * dpi, dpi / 4));
    QCOMPARE(Twips::fromPx(dpi), 1440);
}

void tst_gui_foundation::songFaceForSimSun() {
    // QFontInfo reports the font that was really chosen, while QFont would only repeat the
    // requested name.
    for (const QString &family :
         {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")})
        QCOMPARE(QFontInfo(QFont(family, 12)).family(), QStringLiteral("AR PL UMing CN"));
    // The shipped fontconfig file says the same.
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    const QByteArray conf = readBytes(home.file(QStringLiteral("fonts.conf")));
    for (const char *family : {"宋体", "SimSun", "NSimSun"})
        QVERIFY(conf.contains("<family>" + QByteArray(family) +
                              "</family>\n    <prefer><family>AR PL UMing "
                              "CN</family>"));
}

void tst_gui_foundation::messageBoxSeam() {
    SeamRecorder seams;
    // One answer is queued for two questions: the first takes Yes, and the second must fall back
    // to No.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(MsgBox::question(nullptr, QStringLiteral("是否打印送货单？"), QStringLiteral("打印送货单")));
    QVERIFY(!MsgBox::question(nullptr, QStringLiteral("再问"), QStringLiteral("t"))); // nothing queued: No
    MsgBox::critical(nullptr, QStringLiteral("失败"), QStringLiteral("t2"));
    // Boxes are listed in the order they were raised, so index 0 is the first question and index 2
    // the critical message.
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0].text, QStringLiteral("是否打印送货单？"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Question);
    QCOMPARE(shown[0].buttons, MsgBox::Buttons::YesNo);
    QCOMPARE(shown[2].icon, MsgBox::Icon::Critical);
    QCOMPARE(shown[2].buttons, MsgBox::Buttons::Ok);
}

void tst_gui_foundation::printerSeamWritesPdf() {
    TestHome home;
    const QString pdf = home.file(QStringLiteral("page.pdf"));
    PrinterSeam::Test::redirectToPdf(pdf);
    QString error;
    {
        // The painter is declared after the printer and so is destroyed first. The PDF is finished
        // when this block ends, which is why it is read only afterwards.
        std::unique_ptr<QPrinter> printer = PrinterSeam::acquire(&error);
        QVERIFY(printer);
        QPainter painter(printer.get());
        painter.setFont(QFont(QStringLiteral("宋体"), 12));
        painter.drawText(QPointF(100, 100), QStringLiteral("混凝土送货单"));
    }
    QVERIFY(readBytes(pdf).startsWith("%PDF"));

    PrinterSeam::Test::failWith(QStringLiteral("打印机没有响应。"));
    // A failing printer gives a null pointer and leaves the reason in the error text.
    QVERIFY(!PrinterSeam::acquire(&error));
    QCOMPARE(error, QStringLiteral("打印机没有响应。"));
    PrinterSeam::Test::redirectToPdf(QString());
}

void tst_gui_foundation::clockCanBeFixed() {
    const QDateTime when(QDate(2026, 3, 1), QTime(8, 30));
    Clock::setFixed(when);
    QCOMPARE(Clock::today(), QDate(2026, 3, 1));
    QCOMPARE(Clock::now(), when);
    // A null date-time releases the clock. The check below allows a few seconds, because the two
    // times are read one after the other.
    Clock::setFixed({});
    QVERIFY(qAbs(Clock::now().secsTo(QDateTime::currentDateTime())) < 5);
}

void tst_gui_foundation::skinFileDescribesVariants() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    const QList<SkinDescription> skins = SkinFile::list(home.file(QStringLiteral("Styles")), false);
    QStringList names;
    for (const SkinDescription &d : skins)
        names << d.name;
    // The order counts too: the Luna skin must come last, because it is picked with last() below.
    QCOMPARE(names, (QStringList{QStringLiteral("经典"), QStringLiteral("深色"), QStringLiteral("高对比度"),
                                 QStringLiteral("WinXP Luna")}));
    const SkinDescription luna = skins.last();
    QStringList inis;
    for (const SkinVariant &v : luna.variants)
        inis << v.iniFileName;
    QVERIFY(inis.contains(QStringLiteral("NormalBlue.ini")));
    SkinProblem problem;
    const SkinLook blue = SkinFile::read(luna.path, QStringLiteral("NormalBlue.ini"), &problem);
    QVERIFY(problem.ok());
    // Skin colours are stored as plain numbers, so they pass through QRgb before they can be
    // compared.
    QCOMPARE(QColor(QRgb(blue.colors.value(QStringLiteral("Window")))), QColor(0xEC, 0xE9, 0xD8));
    // A folder without skins gives an empty list.
    QVERIFY(SkinFile::list(home.file(QStringLiteral("rpt")), true).isEmpty());
}

void tst_gui_foundation::skinEnginePaintsAndRemoves() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    SkinFramework &skin = SkinFramework::instance();
    // Taken before any skin is loaded, as the reference for the removal check at the end.
    const QColor plainWindow = QApplication::palette().color(QPalette::Window);
    const QString file = home.file(QStringLiteral("Styles/WinXP.Luna.cjstyles"));

    QVERIFY(skin.LoadSkin(file, QStringLiteral("NormalBlue.ini")).ok());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xEC, 0xE9, 0xD8));
    QVERIFY(skin.LoadSkin(file, QStringLiteral("LargeBlue.ini")).ok());
    QCOMPARE(QApplication::font().pointSizeF(), 10.5);

    // New options act on the skin already loaded: without ApplyMetrics the font drops from 10.5 to
    // 9 points, with no second LoadSkin.
    skin.setApplyOptions(SkinFramework::ApplyFrameSkin | SkinFramework::ApplyColors); // no fonts
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    skin.setApplyOptions(SkinFramework::ApplyMetrics | SkinFramework::ApplyFrameSkin |
                         SkinFramework::ApplyColors);

    QVERIFY(skin.LoadSkin(QString(), QString()).ok()); // removes the skin
    QVERIFY(!skin.isSkinned());
    QCOMPARE(QApplication::palette().color(QPalette::Window), plainWindow);
    // The file exists but the variant does not, so the load reports that and must leave the
    // application without a skin.
    QCOMPARE(skin.LoadSkin(file, QStringLiteral("NoSuch.ini")).kind, SkinProblem::NoSuchVariant);
    QVERIFY(!skin.isSkinned());
}

VORLANE_GUI_TEST_MAIN(tst_gui_foundation)
#include "tst_gui_foundation.moc"
