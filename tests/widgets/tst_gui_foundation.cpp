/*
 * Exercises the grid, dialog, printing, clock, font and skin code against a running Qt
 * application, with Qt Test calling the private slots in the order they are declared. Much of what
 * the tests touch belongs to the whole process: the application palette and font, the loaded skin,
 * the fixed clock and the printer redirection. A test that changes one of these puts it back
 * before it ends, since the slots after it start from the ordinary state. Tests that read shipped
 * files first lay them out in a temporary home through AppHome. Failing dialog steps are run in a
 * separate probe process, so that their failures can be examined here as plain output.
 */
#include "GuiTest.h"
#include "TestHome.h"
#include "appearance/SkinFile.h"
#include "appearance/gui/SkinFramework.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "widgets/FixedDialog.h"
#include "widgets/FlexGrid.h"
#include "widgets/Twips.h"
#include "widgets/TypedDateEdit.h"

#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

class tst_gui_foundation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void styleGridStripesRows();
    void gridCellsAndClicks();
    void twipsFollowTheScreen();
    void fixedDialogParts();
    // Qt Test doesn't run this as a test: it pairs it by the _data suffix with the slot below and
    // calls that slot once per row.
    void dialogStepsFailAtOnce_data();
    void dialogStepsFailAtOnce();
    void songFaceForSimSun();
    void messageBoxSeam();
    void printerSeamWritesPdf();
    void machinePrintersOutOfReach();
    void everyLineEditKeepsItsTextPlain();
    void realDefaultPrinterOrNone();
    void clockCanBeFixed();
    void skinFileDescribesVariants();
    void skinEnginePaintsAndRemoves();
    void gridsTakeTheSkinsColours();
    void readOnlyDateBoxTakesNoTypedDate();
};

void tst_gui_foundation::styleGridStripesRows() {
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(4); // header and three data rows
    grid.setTextMatrix(0, 1, QStringLiteral("编号"));
    StyleGrid(&grid);

    // Stripes follow the grid's own row number with the header counted as row 0, so the first data
    // row is row 1 and takes the odd colour.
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
    // The header row isn't part of the model's rows: grid row n is model row n - 1. Four grid rows
    // give three model rows, and model row 1 below is grid row 2, hence the even colour.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("编号"));
    QCOMPARE(model->headerData(1, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(), QColor(190, 218, 178));
    QCOMPARE(model->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), even);
}

// Tabs separate the cells of an added row, and a line with fewer fields than columns leaves the
// rest empty. Rows are added with redraw off, and both must be in the model once it is on again.
void tst_gui_foundation::gridCellsAndClicks() {
    FlexGrid grid;
    grid.setCols(3);
    grid.setRows(1);
    grid.setColWidth(0, 600);
    grid.setColWidth(1, 1500);
    grid.setColWidth(2, 0); // hidden
    grid.setRedraw(false);
    grid.addItem(QStringLiteral("1\t001\t张三"));
    grid.addItem(QStringLiteral("2\t002"));
    grid.setRedraw(true);
    QCOMPARE(grid.rows(), 3);
    QCOMPARE(grid.textMatrix(1, 2), QStringLiteral("张三"));
    QCOMPARE(grid.textMatrix(2, 2), QString());
    QCOMPARE(grid.view()->model()->rowCount(), 2);
    // The width may come back rounded to whole pixels. At 96 dpi one pixel is 1440 / 96 = 15
    // twips, which is the tolerance here.
    QVERIFY(qAbs(grid.colWidth(1) - 1500) <= 15);
    QVERIFY(grid.view()->isColumnHidden(2));

    grid.resize(400, 200);
    grid.show();
    // The cell's rectangle and the click below need a window that is laid out and on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy clicks(&grid, &FlexGrid::cellClicked);
    // Model row 1 is clicked, but the signal and row() count the header too and so report 2.
    const QRect cell = grid.view()->visualRect(grid.view()->model()->index(1, 1));
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(clicks[0][0].toInt(), 2); // grid row 2: the second data row
    QCOMPARE(clicks[0][1].toInt(), 1);
    QCOMPARE(grid.row(), 2);

    // One row leaves just the header, so the model becomes empty.
    grid.setRows(1);
    QCOMPARE(grid.view()->model()->rowCount(), 0);
}

// A twip is 1/1440 inch, so 1440 twips must equal the screen's logical dots per inch. At 96 dpi
// the rectangle becomes x 96, y 48, width 192, height 24.
void tst_gui_foundation::twipsFollowTheScreen() {
    const int dpi = qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchX());
    QCOMPARE(Twips::toPx(1440), dpi);
    QCOMPARE(Twips::toPx(0), 0);
    QCOMPARE(Twips::rect(1440, 720, 2880, 360), QRect(dpi, dpi / 2, 2 * dpi, dpi / 4));
    QCOMPARE(Twips::fromPx(dpi), 1440);
}

void tst_gui_foundation::fixedDialogParts() {
    QDialog dialog;
    // The sizes are in twips and the last value is the font's point size. At 96 dpi 4680 by 3090
    // twips make 312 by 206 pixels; equal minimum and maximum sizes are what stop the user
    // resizing the dialog.
    FixedDialog::setUp(&dialog, {QStringLiteral("frmTry"), QStringLiteral("设置密码"), 4680, 3090, 11.25});
    QCOMPARE(dialog.objectName(), QStringLiteral("frmTry"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("设置密码"));
    QCOMPARE(dialog.size(), Twips::size(4680, 3090));
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.font().pointSizeF(), 11.25);

    const FixedDialog::LabelledBox row = FixedDialog::addRow(
        &dialog, {"lbl(1)", "输入密码：", {720, 1035, 1335, 255}, "txt(1)", {2040, 960, 1935, 330}},
        Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(row.label->objectName(), QStringLiteral("lbl(1)"));
    QCOMPARE(row.label->geometry(), Twips::rect(720, 1035, 1335, 255));
    QVERIFY(row.label->alignment() & Qt::AlignRight);
    QCOMPARE(row.box->objectName(), QStringLiteral("txt(1)"));
    QCOMPARE(row.box->geometry(), Twips::rect(2040, 960, 1935, 330));
    // The buddy link lets a mnemonic in the label move focus to the box.
    QCOMPARE(row.label->buddy(), row.box);
    QCOMPARE(row.box->accessibleName(), QStringLiteral("输入密码")); // without the closing colon
    FixedDialog::setPasswordStyle(row.box);
    // One asterisk stands for each character, not each byte, and text() still returns what was
    // typed.
    typeText(row.box, QStringLiteral("a密"));
    QCOMPARE(row.box->text(), QStringLiteral("a密"));
    QCOMPARE(row.box->displayText(), QStringLiteral("**"));

    const QList<QPushButton *> buttons = FixedDialog::addButtons(
        &dialog, QStringLiteral("cmd"), {{"保存", 840, 2235}, {"离开", 2640, 2235}}, 1335, 375);
    // The index is captured by value, so each handler records its own button. Clicking 1 and then
    // 0 shows that the returned list matches the objects on screen; had the order been mixed up,
    // the list would read otherwise.
    QList<int> clicked;
    for (int i = 0; i < buttons.size(); ++i)
        QObject::connect(buttons[i], &QPushButton::clicked, [&clicked, i] { clicked << i; });
    QCOMPARE(buttons.size(), 2);
    // Object names are built from the prefix and a zero-based index, while the width and height
    // are shared by the whole row of buttons.
    QCOMPARE(buttons[1]->objectName(), QStringLiteral("cmd(1)"));
    QCOMPARE(buttons[1]->geometry(), Twips::rect(2640, 2235, 1335, 375));
    QCOMPARE(buttons[0]->accessibleName(), QStringLiteral("保存"));
    // An auto-default button in a dialog can be pressed by Enter while another widget has the
    // focus.
    QVERIFY(!buttons[0]->autoDefault());
    dialog.show();
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    QCOMPARE(clicked, (QList<int>{1, 0}));

    // Centred on the screen when asked.
    QDialog centred;
    FixedDialog::setUp(&centred,
                       {QStringLiteral("frmCentred"), QStringLiteral("查询部门"), 6030, 2130, 0, true, true});
    // geometry() leaves out the window frame and availableGeometry() leaves out panels and
    // taskbars, so it is the dialog's inner area that is centred in the usable space.
    QCOMPARE(centred.geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

// Each row names a function for the probe to run, whether the probe should exit with success, and
// texts that must all appear in its output.
void tst_gui_foundation::dialogStepsFailAtOnce_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("a check fails inside the action")
        << "checkFailsInsideAction" << false
        << QStringList{"Compared values are not the same",
                       "a check on dialog \"frmTry\" failed; the dialog was closed"};
    // Here the message must name both the dialog waited for and the one that was closed in its
    // place.
    QTest::newRow("another dialog opens")
        << "anotherDialogOpens" << false
        << QStringList{"dialog \"frmTry\" did not appear within 1000 ms (closed instead: frmOther)"};
    QTest::newRow("nothing opens") << "nothingOpens" << false
                                   << QStringList{"dialog \"frmTry\" did not appear within 1000 ms"};
    // For the passing rows the text shows that the function ran on past the dialog step. The same
    // text must be missing from the failing rows.
    QTest::newRow("acted on and closed")
        << "modalDialogActedOnAndClosed" << true << QStringList{"went on after the dialog step"};
    QTest::newRow("shown without waiting")
        << "dialogShownWithoutWaiting" << true << QStringList{"went on after the dialog step"};
}

// A failed dialog step ends the test at once with a message naming the
// dialog, and no dialog is left to block the test until its time runs out.
void tst_gui_foundation::dialogStepsFailAtOnce() {
    QFETCH(QString, function);
    QFETCH(bool, passes);
    QFETCH(QStringList, said);
    // The failures are deliberate, so they happen in a child process; raised here, they would fail
    // this test instead.
    QProcess probe;
    // Merging standard error into standard output lets one read collect the messages whichever
    // stream they went to.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    probe.start(QStringLiteral(GUI_TEST_PROBE), {function});
    const bool finished = probe.waitForFinished(30000);
    // A hung probe is killed and waited for before its output is read, so the failure message
    // below can still show how far it got.
    if (!finished) {
        probe.kill();
        probe.waitForFinished();
    }
    const QString output = QString::fromUtf8(probe.readAll());
    QVERIFY2(finished, qPrintable(QStringLiteral("still running after 30 s:\n") + output));
    // Two limits apply: 30 s catches a probe that hangs, while 10 s catches one that finishes but
    // lets a failed step drag on.
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QStringLiteral("took %1 ms").arg(clock.elapsed())));
    // The exit code means something only after a normal exit, so a crash has to be ruled out
    // first.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode() == 0, passes);
    for (const QString &text : said)
        QVERIFY2(output.contains(text), qPrintable(output));
    // A failed step must leave the function at once. Finding this text would mean the code after
    // the step still ran.
    if (!passes)
        QVERIFY2(!output.contains(QStringLiteral("went on after the dialog step")), qPrintable(output));
}

void tst_gui_foundation::songFaceForSimSun() {
    // QFontInfo reports the face that is really used, whereas QFont would just repeat the family
    // asked for.
    for (const QString &family :
         {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun")})
        QCOMPARE(QFontInfo(QFont(family, 12)).family(), QStringLiteral("AR PL UMing CN"));
    // The shipped fontconfig file says the same.
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    const QByteArray conf = readBytes(home.file(QStringLiteral("fonts.conf")));
    // The comparison is byte for byte, including the line break and the four spaces, so
    // reformatting fonts.conf breaks it even when its meaning stays the same.
    for (const char *family : {"宋体", "SimSun", "NSimSun"})
        QVERIFY(conf.contains("<family>" + QByteArray(family) +
                              "</family>\n    <prefer><family>AR PL UMing "
                              "CN</family>"));
}

void tst_gui_foundation::messageBoxSeam() {
    SeamRecorder seams;
    MsgBox::Test::queueAnswer(MsgBox::Answer::Yes);
    QVERIFY(MsgBox::question(nullptr, QStringLiteral("是否打印送货单？"), QStringLiteral("打印送货单")));
    // A queued answer is used up by one question. The second question finds the queue empty and
    // gets No, yet it is recorded like the others.
    QVERIFY(!MsgBox::question(nullptr, QStringLiteral("再问"), QStringLiteral("t"))); // nothing queued: No
    MsgBox::critical(nullptr, QStringLiteral("失败"), QStringLiteral("t2"));
    // The record holds the calls in order: the two questions at 0 and 1, the critical message at
    // 2.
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
        std::unique_ptr<QPrinter> printer = PrinterSeam::acquire(&error);
        QVERIFY(printer);
        QPainter painter(printer.get());
        painter.setFont(QFont(QStringLiteral("宋体"), 12));
        painter.drawText(QPointF(100, 100), QStringLiteral("混凝土送货单"));
    }
    QVERIFY(readBytes(pdf).startsWith("%PDF"));

    PrinterSeam::Test::failWith(QStringLiteral("打印机没有响应。"));
    QVERIFY(!PrinterSeam::acquire(&error));
    QCOMPARE(error, QStringLiteral("打印机没有响应。"));
    // The redirection is reset because the next slot expects the message about a missing default
    // printer.
    PrinterSeam::Test::redirectToPdf(QString());
}

// Any box of the program, whichever window made it, keeps no control
// character however the text comes; a box with a validator of its own keeps it.
void tst_gui_foundation::everyLineEditKeepsItsTextPlain() {
    QDialog window;
    auto *box = new QLineEdit(&window);
    auto *combo = new QComboBox(&window);
    // An editable combo box creates a line edit of its own; until then lineEdit() is null.
    combo->setEditable(true);
    auto *page = new QLineEdit(&window);
    auto *pages = new QIntValidator(1, 99, page);
    page->setValidator(pages);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The validator was set before the window was shown, so the same pointer here means that
    // showing it did not put another in its place.
    QCOMPARE(page->validator(), pages);
    // A NUL sits between the two characters and a line break follows them, so both the middle and
    // the end of the text need cleaning.
    const QString dirty = QStringLiteral("张") + QChar(0) + QStringLiteral("三\r\n");
    // The same text arrives in four ways: set by code, pasted, set through accessibility and
    // inserted through accessibility. The box is cleared before the paste so that the earlier text
    // can't satisfy the check.
    for (QLineEdit *edit : {box, combo->lineEdit()}) {
        edit->setText(dirty);
        QCOMPARE(edit->text(), QStringLiteral("张三"));
        edit->clear();
        QGuiApplication::clipboard()->setText(dirty);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(edit->text(), QStringLiteral("张三"));
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(edit);
        QVERIFY(a && a->editableTextInterface());
        a->setText(QAccessible::Value, dirty);
        QCOMPARE(edit->text(), QStringLiteral("张三"));
        // Position 1 lies between the two characters; as the inserted text is nothing but control
        // characters, the box must be left unchanged.
        a->editableTextInterface()->insertText(1, QStringLiteral("\x1b") + QChar(0));
        QCOMPARE(edit->text(), QStringLiteral("张三"));
    }
}

// A test program sees no printer of the machine it runs on: the same results
// on a plant's PC with its printers as on a build machine with none.
void tst_gui_foundation::machinePrintersOutOfReach() {
    QCOMPARE(PrinterSeam::printerNames(), QStringList());
    QString error;
    QVERIFY(!PrinterSeam::acquire(&error));
    QCOMPARE(error, QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。"));
    QVERIFY(!PrinterSeam::acquireNamed(QStringLiteral("PDF"), &error));
    QCOMPARE(error, QStringLiteral("没有找到打印机“PDF”。"));
    // Even with no printer to offer, a printer object is returned for the choice, set to PDF
    // output.
    const std::unique_ptr<QPrinter> choice = PrinterSeam::forChoice();
    QCOMPARE(choice->outputFormat(), QPrinter::PdfFormat);
}

// The machine's own default printer, as the program sees it, whatever it is:
// a printer whose drawing area lies on its paper, or the message of a
// computer without one.
void tst_gui_foundation::realDefaultPrinterOrNone() {
    PrinterSeam::Test::hideMachinePrinters(false);
    // A failed check returns from the function at once, as does the branch for a computer without
    // a printer. The guard hides the printers again on each of these paths.
    const auto hideAgain = qScopeGuard([] { PrinterSeam::Test::hideMachinePrinters(true); });
    QCOMPARE(PrinterSeam::printerNames(), QPrinterInfo::availablePrinterNames());
    const QPrinterInfo installed = QPrinterInfo::defaultPrinter();
    QString error;
    const std::unique_ptr<QPrinter> printer = PrinterSeam::acquire(&error);
    if (installed.isNull()) {
        QVERIFY(!printer);
        QCOMPARE(error, QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。"));
        return;
    }
    QVERIFY2(printer, qPrintable(error));
    QCOMPARE(printer->printerName(), installed.printerName());
    const QPageLayout layout = printer->pageLayout();
    const QRectF paper = layout.fullRect(QPageLayout::Millimeter);
    QVERIFY(!paper.isEmpty());
    // Both rectangles are taken in millimetres, since comparing them makes sense only in the same
    // unit.
    QVERIFY(paper.contains(layout.paintRect(QPageLayout::Millimeter)));
}

void tst_gui_foundation::clockCanBeFixed() {
    const QDateTime when(QDate(2026, 3, 1), QTime(8, 30));
    Clock::setFixed(when);
    QCOMPARE(Clock::today(), QDate(2026, 3, 1));
    QCOMPARE(Clock::now(), when);
    // An invalid date and time lets the clock run again. The few seconds allowed below cover the
    // gap between the two readings.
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
    // The order of the list is checked as well as its content, and the last entry is the skin read
    // below.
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
    // The colour is stored as a number under its role name. QColor built from a QRgb ignores the
    // alpha part, so the value compares equal to an opaque colour.
    QCOMPARE(QColor(QRgb(blue.colors.value(QStringLiteral("Window")))), QColor(0xEC, 0xE9, 0xD8));
    QVERIFY(SkinFile::list(home.file(QStringLiteral("rpt")), true).isEmpty());
}

void tst_gui_foundation::skinEnginePaintsAndRemoves() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    SkinFramework &skin = testSkin();
    // Taken before a skin is loaded, this is the colour that must return once the skin is removed.
    const QColor plainWindow = QApplication::palette().color(QPalette::Window);
    const QString file = home.file(QStringLiteral("Styles/WinXP.Luna.cjstyles"));

    QVERIFY(skin.loadSkin(file, QStringLiteral("NormalBlue.ini")).ok());
    QCOMPARE(QApplication::palette().color(QPalette::Window), QColor(0xEC, 0xE9, 0xD8));
    QVERIFY(skin.loadSkin(file, QStringLiteral("LargeBlue.ini")).ok());
    QCOMPARE(QApplication::font().pointSizeF(), 10.5);

    // Without ApplyMetrics the skin stays loaded but its font is dropped: the size falls from 10.5
    // to 9 points without a reload.
    skin.setApplyOptions(SkinFramework::ApplyFrameSkin | SkinFramework::ApplyColors); // no fonts
    QCOMPARE(QApplication::font().pointSizeF(), 9.0);
    skin.setApplyOptions(SkinFramework::ApplyMetrics | SkinFramework::ApplyFrameSkin |
                         SkinFramework::ApplyColors);

    QVERIFY(skin.loadSkin(QString(), QString()).ok()); // removes the skin
    QVERIFY(!skin.isSkinned());
    QCOMPARE(QApplication::palette().color(QPalette::Window), plainWindow);
    // An unknown variant is reported through the problem's kind, and the failed load leaves the
    // application unskinned.
    QCOMPARE(skin.loadSkin(file, QStringLiteral("NoSuch.ini")).kind, SkinProblem::NoSuchVariant);
    QVERIFY(!skin.isSkinned());
}

// A skin's own grid colours reach every grid, the grid's own cells and a
// model it shows, when the skin comes, when another variant of it takes its
// place and when it goes.
void tst_gui_foundation::gridsTakeTheSkinsColours() {
    TestHome home;
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    SkinFramework &skin = testSkin();
    // The skin and its options outlive this test, so the guard restores them even when a check
    // fails halfway.
    const auto restore = qScopeGuard([&skin] {
        skin.loadSkin(QString(), QString());
        skin.setApplyOptions(7);
    });
    FlexGrid own;
    own.setCols(2);
    own.setRows(3);
    StyleGrid(&own);
    QStandardItemModel listed(2, 2);
    FlexGrid shown;
    // This grid draws a model owned by the test instead of its own cells, so its colours have to
    // be supplied over data that holds none.
    shown.showModel(&listed);
    StyleGrid(&shown);
    // The header and the first data row as each grid draws them.
    const auto looks = [&]() {
        QList<QColor> colours;
        for (const FlexGrid *grid : {&own, &shown}) {
            const QAbstractItemModel *model = grid->view()->model();
            colours << model->headerData(0, Qt::Horizontal, Qt::BackgroundRole).value<QColor>()
                    << model->index(0, 0).data(Qt::BackgroundRole).value<QColor>();
        }
        return colours;
    };
    const QList<QColor> house{QColor(190, 218, 178), QColor(240, 248, 224), QColor(190, 218, 178),
                              QColor(240, 248, 224)};
    QCOMPARE(looks(), house);

    const QString dark = home.file(QStringLiteral("Styles/Dark.cjstyles"));
    QVERIFY(skin.loadSkin(dark, QStringLiteral("NormalGraphite.ini")).ok());
    const QList<QColor> graphite{QColor(0x3D, 0x4F, 0x38), QColor(0x1E, 0x1E, 0x1E), QColor(0x3D, 0x4F, 0x38),
                                 QColor(0x1E, 0x1E, 0x1E)};
    QCOMPARE(looks(), graphite);
    // Another variant in the same style: its colours, derived from its palette.
    QVERIFY(skin.loadSkin(dark, QStringLiteral("NormalMidnight.ini")).ok());
    SkinProblem problem;
    // The expected colours are derived from the variant's palette rather than written out here, so
    // they follow the skin file if it changes.
    const GridColors midnight =
        GridColors::derive(SkinFile::read(dark, QStringLiteral("NormalMidnight.ini"), &problem).colors);
    QVERIFY(problem.ok());
    const QColor fixed(QRgb(midnight.fixed)), odd(QRgb(midnight.oddRow));
    // Were the two header colours equal, the next check could pass with the grids still showing
    // the previous variant.
    QVERIFY(fixed != graphite[0]);
    QCOMPARE(looks(), (QList<QColor>{fixed, odd, fixed, odd}));
    // A variant that differs only in its grid colours: the palette stays, the grids follow.
    QFile file(dark);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(file.readAll());
    // The text from one section heading up to the next is the whole Graphite section, which is
    // copied and altered to make the second variant.
    const qsizetype from = text.indexOf(QStringLiteral("[NormalGraphite.ini]"));
    const qsizetype to = text.indexOf(QStringLiteral("[LargeGraphite.ini]"));
    QVERIFY(from > 0 && to > from);
    QString other = text.mid(from, to - from);
    // replace() changes nothing when its text isn't found. A changed spelling in the skin file
    // would therefore show up later, as a variant that can't be loaded or a header colour that
    // stays the same.
    other.replace(QStringLiteral("[NormalGraphite.ini]"), QStringLiteral("[NormalMoss.ini]"));
    other.replace(QStringLiteral("ColorScheme=石墨"), QStringLiteral("ColorScheme=苔绿"));
    other.replace(QStringLiteral("GridFixed=#3D4F38"), QStringLiteral("GridFixed=#2F4A2A"));
    const QString twins = home.file(QStringLiteral("Styles/Twins.cjstyles"));
    QFile out(twins);
    QVERIFY(out.open(QIODevice::WriteOnly));
    // The new file keeps everything up to the end of the Graphite section and adds the altered
    // copy; the later sections are left out.
    out.write((text.left(to) + other).toUtf8());
    // Closing writes out the buffered text, which has to be on disk before the skin is loaded from
    // it.
    out.close();
    QVERIFY(skin.loadSkin(twins, QStringLiteral("NormalGraphite.ini")).ok());
    QCOMPARE(looks(), graphite);
    QVERIFY(skin.loadSkin(twins, QStringLiteral("NormalMoss.ini")).ok());
    // Just the header colour differs between the twins, so the data rows keep the Graphite colour.
    QCOMPARE(looks(),
             (QList<QColor>{QColor(0x2F, 0x4A, 0x2A), graphite[1], QColor(0x2F, 0x4A, 0x2A), graphite[3]}));
    // Midnight is loaded again so that the colours worked out earlier are the right ones to expect
    // when the options are switched back below.
    QVERIFY(skin.loadSkin(dark, QStringLiteral("NormalMidnight.ini")).ok());
    // The skin's colours off, then the skin gone: the house look again.
    skin.setApplyOptions(SkinFramework::ApplyMetrics | SkinFramework::ApplyFrameSkin);
    QCOMPARE(looks(), house);
    skin.setApplyOptions(7);
    QCOMPARE(looks(), (QList<QColor>{fixed, odd, fixed, odd}));
    QVERIFY(skin.loadSkin(QString(), QString()).ok());
    QCOMPARE(looks(), house);
}

void tst_gui_foundation::readOnlyDateBoxTakesNoTypedDate() {
    QStringList refused;
    QWidget window;
    // The callback collects text the box refuses, so the test can tell a refused entry from one
    // that was ignored.
    auto *box = new TypedDateEdit(&window, [&refused](const QString &typed) { refused << typed; });
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    auto *next = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QDate shown(2026, 12, 5);
    // Focus is moved explicitly after Tab, so the box is left, and its text dealt with, wherever
    // Tab itself went.
    const auto typeAndLeave = [&](const QString &digits) {
        box->setFocus();
        QTest::keyClicks(box, digits);
        QTest::keyClick(box, Qt::Key_Tab);
        next->setFocus();
    };
    // A box that may be written takes the typed date: the typing reaches it.
    box->setDate(shown);
    // The digits are typed without separators: 20270101 is read as 2027-01-01. This also proves
    // that the typing works, without which the read-only checks would mean nothing.
    typeAndLeave(QStringLiteral("20270101"));
    QCOMPARE(box->date(), QDate(2027, 1, 1));
    // Read-only, neither the typed digits nor their date get in, nothing is refused.
    box->setDate(shown);
    box->setReadOnly(true);
    typeAndLeave(QStringLiteral("20270101"));
    QCOMPARE(box->date(), shown);
    // The date alone could be right while typed digits still stood in the field, so the inner line
    // edit's text is checked too.
    QCOMPARE(box->findChild<QLineEdit *>()->text(), QStringLiteral("2026-12-05"));
    // An incomplete date is the likelier one to be refused, so it is tried as well before the list
    // of refusals is checked.
    typeAndLeave(QStringLiteral("2027"));
    QCOMPARE(box->date(), shown);
    QVERIFY(refused.isEmpty());
}

VORLANE_GUI_TEST_MAIN(tst_gui_foundation)
#include "tst_gui_foundation.moc"
