#include "GuiTest.h"
#include "PdfText.h"
#include "PrintingTicketWindow.h"
#include "TestHome.h"
#include "app/gui/MainWindow.h"
#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "foundation/ProductSettings.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketSettings.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPreviewWindow.h"
#include "tickets/gui/TicketPrinter.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/Twips.h"

#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QToolBar>

#include <limits>

namespace {

// The places of the ticket paper (dy, dx in millimetres), in printing order,
// written out here so that a changed table in the program is caught.
const int places[25][2] = {{0, 0},    {0, 128}, {15, 0},   {15, 25},  {15, 48}, {15, 73}, {15, 94},
                           {15, 118}, {25, 25}, {25, 68},  {25, 111}, {42, 0},  {42, 25}, {42, 48},
                           {42, 73},  {42, 92}, {42, 118}, {63, 8},   {63, 55}, {63, 94}, {63, 118},
                           {80, 8},   {80, 55}, {80, 94},  {80, 118}};

constexpr int dpi = 254; // 10 pixels to the millimetre
constexpr double pxPerMm = dpi / 25.4;

// Where two pictures of the same page differ: the ink of what one has more.
QRect difference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return {};
    int left = a.width(), top = a.height(), right = -1, bottom = -1;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] == rb[x])
                continue;
            left = qMin(left, x);
            right = qMax(right, x);
            top = qMin(top, y);
            bottom = qMax(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// Two pictures of the same drawing: a shade of antialiasing apart at most
// (the first drawing at a new size fills Qt's glyph cache and may differ by
// a few levels of grey), nothing moved.
bool sameDrawing(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            if (qAbs(qGray(ra[x]) - qGray(rb[x])) > 16)
                return false;
    }
    return true;
}

// The ink of a text drawn with its line's top left corner at a place (in
// pixels) by Qt's own top alignment, in the Song face at 12 points at the
// test's resolution, on a page of that size where only the area can take
// ink: what the text must look like at its place.
QRect referenceInk(const QString &text, const QPoint &place, const QSize &page, const QRect &area,
                   double points = 12) {
    QImage image(page, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    const QImage blank = image;
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        p.setClipRect(area);
        QFont font(QStringLiteral("宋体"));
        font.setPointSizeF(points);
        p.setFont(font);
        p.drawText(QRectF(place, QSizeF(4000, 200)), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    return difference(image, blank);
}

using Word = PdfText::Word;
const auto wordsOf = PdfText::words;

// The first page of a PDF as a picture of the given resolution.
QImage pictureOf(const QString &pdf, int resolution, const QString &keepAs = QString()) {
    const QString base = keepAs.isEmpty() ? pdf + QStringLiteral("-page") : keepAs;
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(resolution),
                       QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

// The ticket window printing into a PDF file, in a home holding what the program ships.
struct PreviewSession : PrintingTicketWindow {
    explicit PreviewSession(bool shippedFiles = true) : PrintingTicketWindow(shippedFiles) {}
    // The print offset dialog, opened with its button, acted on, then closed.
    [[nodiscard]] bool onPrintSet(const std::function<void(QWidget *)> &action) {
        return actOnDialog(
            QStringLiteral("frmPrintSet"),
            [this] {
                QTest::mouseClick(child<QPushButton>(out, QStringLiteral("Command1")), Qt::LeftButton);
            },
            action);
    }
    QString storedPrinter() const {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope, ProductSettings::title(),
                         ProductSettings::title())
            .value(QStringLiteral("Settings/TicketPrinter"))
            .toString();
    }
};

void typeOffsets(QWidget *dialog, const QString &vertical, const QString &horizontal) {
    auto *v = child<QLineEdit>(dialog, QStringLiteral("txt(0)"));
    auto *h = child<QLineEdit>(dialog, QStringLiteral("txt(1)"));
    v->clear();
    typeText(v, vertical);
    h->clear();
    typeText(h, horizontal);
}

} // namespace

class tst_ticket_preview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void previewPutsEachTextAtItsPlace_data();
    void previewPutsEachTextAtItsPlace();
    void previewButtonBesideTheSamePrint();
    void previewShowsShortenedFieldsAsPrinted();
    void dialogPreviewFollowsTypedOffsets();
    void calibrationMarksWhereTextsPrint_data();
    void calibrationMarksWhereTextsPrint();
    void ticketPrinterOfThisWorkstation();
    void formPicture();
    void pictureOfNoFormSize_data();
    void pictureOfNoFormSize();
    void pictureOfUnequalResolutions();
};

void tst_ticket_preview::initTestCase() {
    for (const char *tool : {"pdftotext", "pdftoppm"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QFAIL("poppler-utils are needed to read the printed pages back");
}

void tst_ticket_preview::previewPutsEachTextAtItsPlace_data() {
    QTest::addColumn<QString>("vertical"); // null: no offsets stored
    QTest::addColumn<QString>("horizontal");
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("h");
    QTest::addColumn<QRectF>("drawingArea"); // millimetres on the paper; empty: the test printer's
    QTest::newRow("default offsets") << QString() << QString() << 25.0 << 0.0 << QRectF();
    QTest::newRow("10.5") << QStringLiteral("10.5") << QStringLiteral("10.5") << 10.5 << 10.5 << QRectF();
    QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("-2") << -3.0 << -2.0 << QRectF();
    // A printer that cannot draw near the paper's edges counts from its drawing area.
    QTest::newRow("printer with margins")
        << QStringLiteral("-3") << QStringLiteral("7.5") << -3.0 << 7.5 << QRectF(4.2, 5, 200, 280);
}

// The preview drawn at 10 pixels to the millimetre with one text at a time:
// each text's ink must be where the same text drawn with its top left corner
// at its place has its ink, cut where the printer cannot draw.
void tst_ticket_preview::previewPutsEachTextAtItsPlace() {
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    QFETCH(double, v);
    QFETCH(double, h);
    QFETCH(QRectF, drawingArea);
    PreviewSession s;
    if (!vertical.isNull())
        TicketSettings::SavePrintOffsets(testConn(), vertical, horizontal);
    TicketPreview preview;
    QVERIFY(!preview.form().isNull()); // over the shipped form
    QString fallback, error;
    TicketPage::Paper paper = TicketPreview::PaperFor(QString(), &fallback, &error);
    QVERIFY(error.isEmpty() && fallback.isEmpty());
    if (!drawingArea.isEmpty())
        paper.drawingArea = drawingArea;
    preview.setPaper(paper);
    preview.setOffsets(TicketSettings::ReadPrintOffsets(testConn()));

    const QStringList sample = TicketPrint::SampleTexts(QDate(2026, 3, 9));
    preview.setTexts(QStringList());
    const QImage blank = preview.renderAt(dpi);
    const QSizeF page = preview.pageSizeMm();
    const QRect area = QRectF(paper.drawingArea.topLeft() * pxPerMm, paper.drawingArea.size() * pxPerMm)
                           .toAlignedRect()
                           .intersected(QRect(QPoint(0, 0), blank.size()));
    const int tolerance = qFloor(0.3 * pxPerMm);
    for (int i = 0; i < 25; ++i) {
        QStringList one(25, QString());
        one[i] = sample[i];
        preview.setTexts(one);
        const QRect found = difference(preview.renderAt(dpi), blank);
        const double x = paper.drawingArea.x() + TicketPrint::RoundHalfEven(h + places[i][1]);
        const double y = paper.drawingArea.y() + TicketPrint::RoundHalfEven(v + places[i][0]);
        // A text too wide for its field prints smaller (the 日期 field is narrow).
        const TicketPrinter::Fitted fitted = TicketPrinter::Fit(sample[i], TicketPrint::FieldWidth(i));
        const QRect wanted = referenceInk(fitted.text, QPoint(qRound(x * pxPerMm), qRound(y * pxPerMm)),
                                          blank.size(), area, fitted.points);
        const QString where =
            QStringLiteral("%1 (%2): ink at %3,%4 %5x%6 px, wanted %7,%8 %9x%10 px on a %11 mm page")
                .arg(i + 1)
                .arg(sample[i])
                .arg(found.x())
                .arg(found.y())
                .arg(found.width())
                .arg(found.height())
                .arg(wanted.x())
                .arg(wanted.y())
                .arg(wanted.width())
                .arg(wanted.height())
                .arg(page.width());
        if (wanted.isEmpty()) {
            QVERIFY2(found.isEmpty(), qPrintable(where));
            continue;
        }
        QVERIFY2(!found.isEmpty(), qPrintable(where));
        QVERIFY2(qAbs(found.left() - wanted.left()) <= tolerance &&
                     qAbs(found.top() - wanted.top()) <= tolerance &&
                     qAbs(found.right() - wanted.right()) <= tolerance &&
                     qAbs(found.bottom() - wanted.bottom()) <= tolerance,
                 qPrintable(where));
    }
}

void tst_ticket_preview::previewButtonBesideTheSamePrint() {
    PreviewSession s;
    TicketSettings::SavePrintOffsets(testConn(), QStringLiteral("29"), QStringLiteral("4"));
    // 预览 stands right of 打印 and follows it.
    const QList<QAction *> actions = child<QToolBar>(s.out, QStringLiteral("Toolbar"))->actions();
    QCOMPARE(actions.indexOf(s.action(QStringLiteral("preview"))),
             actions.indexOf(s.action(QStringLiteral("print"))) + 1);
    QCOMPARE(s.action(QStringLiteral("preview"))->text(), QStringLiteral("预览"));
    QVERIFY(!s.action(QStringLiteral("preview"))->icon().isNull());
    QVERIFY(!s.action(QStringLiteral("preview"))->isEnabled());
    s.typeNewTicket();
    QVERIFY(!s.action(QStringLiteral("preview"))->isEnabled()); // adding: 打印 is off too
    // The made-up ticket in printing order: txt(1), the date, txt(2) .. txt(24).
    QStringList texts = TicketPrint::SampleTexts(QDate(2026, 12, 15));
    texts[0] = QStringLiteral("城东混凝土有限公司");
    for (int i = 1; i < TicketForm::BoxCount; ++i) {
        s.box(i)->clear();
        typeText(s.box(i), texts[i == 1 ? 0 : i]);
    }
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("save"));
    s.out->form()->setCursor(s.out->form()->store().search(
        TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000001")));
    s.out->form()->toBrowsing();
    s.out->form()->showFirst();
    MsgBox::Test::takeShown();
    QVERIFY(s.action(QStringLiteral("print"))->isEnabled());
    QVERIFY(s.action(QStringLiteral("preview"))->isEnabled());

    // The preview shows the window's ticket with the stored offsets, over
    // the form, at real size; its 打印 prints as 打印 does and closes it.
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.click(QStringLiteral("preview")); },
        [&](QWidget *dialog) {
            auto *preview = child<TicketPreview>(dialog, QStringLiteral("picPreview"));
            QVERIFY(preview);
            QCOMPARE(preview->texts(), TicketPrint::Texts(s.out->form()->ticket()));
            QCOMPARE(preview->texts().value(0), QStringLiteral("城东混凝土有限公司"));
            QCOMPARE(preview->offsets().vertical, 29.0f);
            QCOMPARE(preview->offsets().horizontal, 4.0f);
            QCOMPARE(preview->pageSizeMm(), QSizeF(210, 148)); // the shipped form's size
            QCOMPARE(preview->dpi(), preview->logicalDpiX());  // 100 %: real size
            auto *zoom = child<QComboBox>(dialog, QStringLiteral("cmbZoom"));
            QCOMPARE(zoom->currentText(), QStringLiteral("100%"));
            const QImage real = preview->pageImage();
            QCOMPARE(real.width(), qCeil(210 * preview->logicalDpiX() / 25.4));
            zoom->setCurrentIndex(zoom->findText(QStringLiteral("200%")));
            Q_EMIT zoom->activated(zoom->currentIndex());
            QCOMPARE(preview->dpi(), 2 * preview->logicalDpiX());
            zoom->setCurrentIndex(zoom->findText(QStringLiteral("整页")));
            Q_EMIT zoom->activated(zoom->currentIndex());
            QVERIFY(preview->pageImage().width() <= preview->viewport()->width());
            // The whole page: nothing to scroll to.
            QTRY_VERIFY(!preview->horizontalScrollBar()->isVisible() &&
                        !preview->verticalScrollBar()->isVisible());
            QVERIFY(child<QLabel>(dialog, QStringLiteral("lblInfo"))
                        ->text()
                        .contains(QStringLiteral("打印机：默认打印机")));
            dialog->grab().save(QDir::current().filePath(QStringLiteral("ticket-preview-window.png")));
            preview->renderAt(150).save(QDir::current().filePath(QStringLiteral("ticket-preview.png")));
            QVERIFY(!QFileInfo::exists(s.pdf)); // nothing printed by looking
            QTest::mouseClick(child<QWidget>(dialog, QStringLiteral("cmdPrint")), Qt::LeftButton);
            QVERIFY(!dialog->isVisible());
        });
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    const QList<Word> words = wordsOf(s.pdf);
    const auto at = [&](const QString &t) {
        return std::find_if(words.begin(), words.end(), [&](const Word &w) { return w.text == t; });
    };
    QVERIFY(at(QStringLiteral("城东混凝土有限公司")) != words.end());
    QVERIFY(qAbs(at(QStringLiteral("王五"))->left - 122) <= 0.3);
    QVERIFY(qAbs(at(QStringLiteral("王五"))->top - 109) <= 0.3);
    QVERIFY(s.out->form()->isEnabled(QStringLiteral("next"))); // still browsing
}

// A 施工单位 of 40 characters: the preview draws it as the paper gets it,
// within its field, and says which field is shortened.
void tst_ticket_preview::previewShowsShortenedFieldsAsPrinted() {
    PreviewSession s;
    s.typeNewTicket();
    s.box(8)->clear();
    typeText(s.box(8),
             QStringLiteral("中国建筑第八工程局有限公司华东分公司第三项目部城东新区安置房一期工程"));
    s.box(9)->clear();
    typeText(s.box(9), QStringLiteral("阳光花园三期东区二号地块商住楼工程"));
    const QString note = QStringLiteral("施工单位、工地名称内容太长，缩到最小字号仍超出送货单上的格子，"
                                        "打印时放不下的部分将以“…”截断。");
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.out->previewTicket(); },
        [&](QWidget *dialog) {
            auto *preview = child<TicketPreview>(dialog, QStringLiteral("picPreview"));
            QVERIFY(child<QLabel>(dialog, QStringLiteral("lblInfo"))->text().contains(note));
            dialog->grab().save(
                QDir::current().filePath(QStringLiteral("ticket-preview-shortened-window.png")));
            preview->renderAt(150).save(
                QDir::current().filePath(QStringLiteral("ticket-preview-shortened.png")));
            // The ink of each long text ends before its box's right line.
            const QStringList texts = preview->texts();
            const double areaX = preview->paper().drawingArea.x();
            for (int place : {8, 9}) {
                QStringList one(25, QString());
                preview->setTexts(one);
                const QImage blank = preview->renderAt(dpi);
                one[place] = texts[place];
                preview->setTexts(one);
                const QRect ink = difference(preview->renderAt(dpi), blank);
                const double left = (areaX + places[place][1]) * pxPerMm;
                const double right = (areaX + places[place][1] + TicketPrint::FieldWidth(place)) * pxPerMm;
                QVERIFY2(!ink.isEmpty() && ink.left() >= left - 3 && ink.right() <= right,
                         qPrintable(QStringLiteral("place %1: ink %2..%3 px, field %4..%5 px")
                                        .arg(place + 1)
                                        .arg(ink.left())
                                        .arg(ink.right())
                                        .arg(left)
                                        .arg(right)));
            }
            preview->setTexts(texts);
        });
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    // Printed, the clerk is told the same.
    s.out->printTicket();
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("施工单位、工地名称内容太长，缩到最小字号仍超出送货单上的格子，"
                                           "放不下的部分已以“…”截断。"));
}

void tst_ticket_preview::dialogPreviewFollowsTypedOffsets() {
    PreviewSession s;
    ON_DIALOG(
        QStringLiteral("frmPrintSet"),
        [&] { QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            // The offset controls keep their places; the preview stands beside them.
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txt(0)"))->geometry(),
                     Twips::rect(1620, 360, 1815, 330));
            QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txt(1)"))->geometry(),
                     Twips::rect(1620, 1200, 1815, 330));
            QCOMPARE(child<QPushButton>(dialog, QStringLiteral("Command1"))->geometry(),
                     Twips::rect(1680, 2160, 1335, 375));
            auto *preview = child<TicketPreview>(dialog, QStringLiteral("picPreview"));
            QVERIFY(preview && preview->isVisible());
            QVERIFY(preview->geometry().left() >
                    child<QLabel>(dialog, QStringLiteral("lbl(4)"))->geometry().right());
            // The window shows no ticket: a made-up one shows the places.
            QCOMPARE(preview->texts(), TicketPrint::SampleTexts(QDate(2026, 12, 15)));
            QCOMPARE(preview->offsets().vertical, 25.0f);
            QCOMPARE(preview->offsets().horizontal, 0.0f);

            // What the same preview draws for given offsets.
            TicketPreview reference;
            reference.setPaper(preview->paper());
            reference.setTexts(preview->texts());
            // A made-up copy's mark shows where reprints carry theirs.
            QCOMPARE(preview->reprintMark(), QStringLiteral("补打 第2次 2026-12-15 09:30"));
            reference.setReprintMark(preview->reprintMark(), TicketSettings::MarkPlace());
            auto drawnFor = [&](float v, float h) {
                reference.setOffsets({v, h});
                return reference.renderAt(100);
            };
            const QImage atDefaults = preview->renderAt(100);
            QVERIFY(sameDrawing(atDefaults, drawnFor(25, 0)));
            const struct {
                const char *vertical;
                const char *horizontal;
                float v;
                float h;
            } typed[] = {{"30", "5.5", 30, 5.5f}, {"12.5mm", "abc", 12.5f, 0}, {" 2 8", "-4", 28, -4}};
            for (const auto &t : typed) {
                typeOffsets(dialog, QString::fromUtf8(t.vertical), QString::fromUtf8(t.horizontal));
                QCOMPARE(preview->offsets().vertical, t.v);
                QCOMPARE(preview->offsets().horizontal, t.h);
                const QImage shown = preview->renderAt(100);
                QVERIFY(!sameDrawing(shown, atDefaults));
                QVERIFY(sameDrawing(shown, drawnFor(t.v, t.h)));
            }
            dialog->grab().save(QDir::current().filePath(QStringLiteral("print-offset-dialog.png")));
            dialog->close(); // the close box: nothing is stored
        });
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 0);
    QCOMPARE(TicketSettings::ReadPrintOffsets(testConn()).vertical, 25.0f);
    QVERIFY(MsgBox::Test::takeShown().isEmpty());

    // With a ticket shown, the dialog's preview shows it.
    s.typeNewTicket();
    ON_DIALOG(
        QStringLiteral("frmPrintSet"),
        [&] { QTest::mouseClick(child<QPushButton>(s.out, QStringLiteral("Command1")), Qt::LeftButton); },
        [&](QWidget *dialog) {
            auto *preview = child<TicketPreview>(dialog, QStringLiteral("picPreview"));
            QCOMPARE(preview->texts(), TicketPrint::Texts(s.out->form()->ticket()));
            QCOMPARE(preview->texts().value(24), QStringLiteral("T24"));
        });
}

void tst_ticket_preview::calibrationMarksWhereTextsPrint_data() {
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<QString>("horizontal");
    QTest::newRow("default offsets") << QStringLiteral("25") << QStringLiteral("0");
    QTest::newRow("10.5") << QStringLiteral("10.5") << QStringLiteral("10.5");
    QTest::newRow("negative") << QStringLiteral("-3") << QStringLiteral("-2");
}

// The calibration page printed from the dialog with the offsets as typed
// carries each numbered cross where a ticket printed with those offsets
// carries the text of that place.
void tst_ticket_preview::calibrationMarksWhereTextsPrint() {
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    PreviewSession s;
    const QString calibration = s.home.file(QStringLiteral("calibration.pdf"));
    PrinterSeam::Test::redirectToPdf(calibration);
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        typeOffsets(dialog, vertical, horizontal);
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmdCalibrate")), Qt::LeftButton);
        QVERIFY(dialog->isVisible()); // printing the page neither saves nor closes
    }));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet")).recordCount(), 0);
    QVERIFY(QFileInfo::exists(calibration));

    // A ticket "T1" .. "T24" printed with the same offsets, stored this time.
    TicketSettings::SavePrintOffsets(testConn(), vertical, horizontal);
    PrinterSeam::Test::redirectToPdf(s.pdf);
    s.typeNewTicket();
    s.out->form()->setDate(QDate(2026, 3, 9));
    s.out->printTicket();
    const QList<Word> ticket = wordsOf(s.pdf);
    const QList<Word> marks = wordsOf(calibration);
    QVERIFY(!ticket.isEmpty() && !marks.isEmpty());

    const TicketSettings::PrintOffsets offsets = TicketSettings::OffsetsOf(vertical, horizontal);
    const QImage page = pictureOf(calibration, dpi);
    QVERIFY(!page.isNull());
    auto dark = [&](double xMm, double yMm) {
        const QPoint p(qRound(xMm * pxPerMm), qRound(yMm * pxPerMm));
        return page.rect().contains(p) && qGray(page.pixel(p)) < 128;
    };
    int checked = 0;
    for (int i = 0; i < 25; ++i) {
        const double x = TicketPrint::RoundHalfEven(offsets.horizontal + places[i][1]);
        const double y = TicketPrint::RoundHalfEven(offsets.vertical + places[i][0]);
        const QString text = i == 1 ? QStringLiteral("20260309") : QStringLiteral("T%1").arg(i == 0 ? 1 : i);
        const auto printed =
            std::find_if(ticket.begin(), ticket.end(), [&](const Word &w) { return w.text == text; });
        const auto mark = std::find_if(marks.begin(), marks.end(), [&](const Word &w) {
            return w.text == QString::number(i + 1) && qAbs(w.left - x) <= 0.3 && qAbs(w.top - y) <= 0.3;
        });
        if (x < 0 || y < 0) {
            // Off the page's top or left edge for the ticket and the page alike.
            QVERIFY2(printed == ticket.end() || printed->left < 0.5 || printed->top < 0.5, qPrintable(text));
            continue;
        }
        QVERIFY2(printed != ticket.end(), qPrintable(text));
        QVERIFY2(mark != marks.end(),
                 qPrintable(QStringLiteral("no number %1 at %2, %3 mm").arg(i + 1).arg(x).arg(y)));
        QVERIFY2(qAbs(mark->left - printed->left) <= 0.3 && qAbs(mark->top - printed->top) <= 0.3,
                 qPrintable(QStringLiteral("number %1 at %2, %3 mm; %4 printed at %5, %6 mm")
                                .arg(i + 1)
                                .arg(mark->left)
                                .arg(mark->top)
                                .arg(text)
                                .arg(printed->left)
                                .arg(printed->top)));
        // The cross: its left and upper arms reach 2 mm out from the place,
        // and nothing is drawn just outside them.
        if (x >= 2.5 && y >= 2.5) {
            for (double d : {0.5, 1.0, 1.5, 1.9}) {
                QVERIFY2(dark(x - d, y), qPrintable(QStringLiteral("cross %1, left arm").arg(i + 1)));
                QVERIFY2(dark(x, y - d), qPrintable(QStringLiteral("cross %1, upper arm").arg(i + 1)));
            }
            if (x >= 8 && y >= 8) // clear of the rulers' ticks
                QVERIFY2(!dark(x - 2.4, y) && !dark(x, y - 2.4),
                         qPrintable(QStringLiteral("cross %1").arg(i + 1)));
            ++checked;
        }
    }
    QVERIFY(checked >= 20);
    // The rulers count millimetres from the drawing area's corner.
    for (int mm : {10, 50, 100, 150}) {
        QVERIFY2(std::any_of(marks.begin(), marks.end(),
                             [&](const Word &w) {
                                 return w.text == QString::number(mm) && qAbs(w.left - (mm + 0.4)) <= 0.3 &&
                                        w.top < 4;
                             }),
                 qPrintable(QStringLiteral("top ruler at %1 mm").arg(mm)));
        QVERIFY2(std::any_of(marks.begin(), marks.end(),
                             [&](const Word &w) {
                                 return w.text == QString::number(mm) && qAbs(w.top - (mm + 0.3)) <= 0.3 &&
                                        w.left < 4;
                             }),
                 qPrintable(QStringLiteral("left ruler at %1 mm").arg(mm)));
        QVERIFY(dark(mm, 4.5) && !dark(mm + 0.5, 1.0)); // a long tick at every 10 mm, nothing between
    }
    QVERIFY(std::any_of(marks.begin(), marks.end(),
                        [](const Word &w) { return w.text.contains(QStringLiteral("校准页")); }));
    if (vertical == QLatin1String("25"))
        pictureOf(calibration, 100, QDir::current().filePath(QStringLiteral("calibration-page")));
}

void tst_ticket_preview::ticketPrinterOfThisWorkstation() {
    PreviewSession s;
    PrinterSeam::Test::setPrinterNames(
        {QStringLiteral("票据针式打印机"), QStringLiteral("办公室激光打印机")});
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        auto *printers = child<QComboBox>(dialog, QStringLiteral("cmbPrinter"));
        QCOMPARE(printers->accessibleName(), QStringLiteral("送货单打印机"));
        QStringList shown;
        for (int i = 0; i < printers->count(); ++i)
            shown << printers->itemText(i);
        QCOMPARE(shown, (QStringList{QStringLiteral("默认打印机"), QStringLiteral("票据针式打印机"),
                                     QStringLiteral("办公室激光打印机")}));
        QCOMPARE(printers->currentText(), QStringLiteral("默认打印机"));
        printers->setCurrentIndex(1);
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    }));
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("保存成功"));
    // Kept for this workstation, not in the shared store.
    QCOMPARE(s.storedPrinter(), QStringLiteral("票据针式打印机"));
    QCOMPARE(TicketSettings::TicketPrinterName(), QStringLiteral("票据针式打印机"));
    QCOMPARE(testConn().open(QStringLiteral("select * from ComSet where CFN <> 'print'")).recordCount(), 0);

    // Printing, the preview and the calibration page use it.
    s.typeNewTicket();
    PrinterSeam::Test::redirectToPdf(s.pdf); // forgets the printers asked for so far
    s.out->printTicket();
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    QCOMPARE(PrinterSeam::Test::acquiredNames().value(0), QStringLiteral("票据针式打印机"));
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        QCOMPARE(child<QComboBox>(dialog, QStringLiteral("cmbPrinter"))->currentText(),
                 QStringLiteral("票据针式打印机"));
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmdCalibrate")), Qt::LeftButton);
    }));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    const QStringList asked = PrinterSeam::Test::acquiredNames();
    QVERIFY(asked.size() >= 3); // the dialog's preview asked too
    QVERIFY(std::all_of(asked.begin(), asked.end(),
                        [](const QString &n) { return n == QStringLiteral("票据针式打印机"); }));

    // The printer has gone away: the default printer prints, with a warning.
    PrinterSeam::Test::redirectToPdf(s.pdf);
    QFile::remove(s.pdf);
    PrinterSeam::Test::setPrinterNames({QStringLiteral("办公室激光打印机")});
    s.out->printTicket();
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text, QStringLiteral("没有找到送货单打印机“票据针式打印机”，已改用默认打印机。"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QCOMPARE(shown[0].title, QStringLiteral("打印送货单"));
    QCOMPARE(PrinterSeam::Test::acquiredNames(), QStringList{QString()});
    QVERIFY(QFileInfo::exists(s.pdf));
    // Without a default printer either, nothing prints, and the clerk is told both.
    PrinterSeam::Test::failWith(QStringLiteral("没有找到默认打印机，请先安装并设置默认打印机。"));
    s.out->printTicket();
    QCOMPARE(MsgBox::Test::takeShown().value(0).text,
             QStringLiteral("送货单没有打印：没有找到送货单打印机“票据针式打印机”。\n"
                            "没有找到默认打印机，请先安装并设置默认打印机。"));
    // The dialog still names the chosen printer, so that saving keeps it.
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        QCOMPARE(child<QComboBox>(dialog, QStringLiteral("cmbPrinter"))->currentText(),
                 QStringLiteral("票据针式打印机（未找到，用默认打印机）"));
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    }));
    QCOMPARE(s.storedPrinter(), QStringLiteral("票据针式打印机"));
    MsgBox::Test::takeShown();
    // Without any printer, the preview still shows the ticket and says why it cannot print.
    PrinterSeam::Test::redirectToPdf(QString());
    PrinterSeam::Test::setPrinterNames({});
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.out->previewTicket(); },
        [&](QWidget *dialog) {
            const QString info = child<QLabel>(dialog, QStringLiteral("lblInfo"))->text();
            QVERIFY2(info.contains(QStringLiteral("票据针式打印机")), qPrintable(info));
            QVERIFY(!child<TicketPreview>(dialog, QStringLiteral("picPreview"))->pageImage().isNull());
        });
    MsgBox::Test::takeShown();
}

void tst_ticket_preview::formPicture() {
    PreviewSession s(false);
    auto pageOf = [] {
        TicketPreview preview;
        preview.setTexts(QStringList());
        return std::make_pair(preview.pageSizeMm(), preview.renderAt(200));
    };
    // Nothing in the home: a white sheet of the printer's paper.
    QVERIFY(TicketPage::FormPicture::fromHome().isNull());
    auto [size, image] = pageOf();
    QCOMPARE(size, QSizeF(210, 297));
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(255, 255, 255));

    // The shipped drawing: A5 across, its boxes inked.
    QCOMPARE(AppHome::layOutShippedFiles(), QString());
    const TicketPage::FormPicture shipped = TicketPage::FormPicture::fromHome();
    QVERIFY(shipped.file().endsWith(QStringLiteral("rpt/TicketForm.svg")));
    QCOMPARE(shipped.sizeMm(), QSizeF(210, 148));
    std::tie(size, image) = pageOf();
    QCOMPARE(size, QSizeF(210, 148));
    // The left line of the company name box, 2.5 mm in, 30 mm down.
    QVERIFY(qGray(image.pixel(qRound(2.5 * 200 / 25.4), qRound(30 * 200 / 25.4))) < 200);
    QCOMPARE(image.pixel(qRound(10 * 200 / 25.4), qRound(30 * 200 / 25.4)), qRgb(255, 255, 255));

    // A plant's scan takes its place, at the size its resolution gives.
    QImage scan(1181, 591, QImage::Format_RGB32); // 100 x 50 mm at 300 dots to the inch
    scan.fill(QColor(250, 240, 200));
    scan.setDotsPerMeterX(11811);
    scan.setDotsPerMeterY(11811);
    const QString png = s.home.file(QStringLiteral("rpt/TicketForm.png"));
    QVERIFY(scan.save(png));
    std::tie(size, image) = pageOf();
    QVERIFY(qAbs(size.width() - 1181 / 11.811) < 0.001 && qAbs(size.height() - 591 / 11.811) < 0.001);
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(250, 240, 200));

    // Pictures that do not say their size, or cannot be read, give a white
    // page and no message.
    QByteArray bytes = readBytes(png);
    const qsizetype phys = bytes.indexOf("pHYs");
    QVERIFY(phys > 4);
    bytes.remove(phys - 4, 4 + 4 + 9 + 4);
    writeBytes(png, bytes);
    writeBytes(s.home.file(QStringLiteral("rpt/TicketForm.svg")),
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"100%\"><rect width=\"9\" "
               "height=\"9\"/></svg>");
    QVERIFY(TicketPage::FormPicture::fromHome().isNull());
    writeBytes(s.home.file(QStringLiteral("rpt/TicketForm.svg")), "not a picture");
    writeBytes(png, "not a picture either");
    QVERIFY(TicketPage::FormPicture::fromHome().isNull());
    std::tie(size, image) = pageOf();
    QCOMPARE(size, QSizeF(210, 297));
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(255, 255, 255));
    s.typeNewTicket();
    s.out->form()->toBrowsing();
    ON_DIALOG(
        QStringLiteral("frmPreview"), [&] { s.out->previewTicket(); },
        [&](QWidget *dialog) {
            QVERIFY(
                child<QLabel>(dialog, QStringLiteral("lblInfo"))->text().contains(QStringLiteral("白纸")));
        });
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
}

void tst_ticket_preview::pictureOfNoFormSize_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    // A scan whose recorded resolution makes it a millionth of a millimetre
    // wide: its page was shown at more dots to the inch than an int holds.
    QImage scan(48, 28, QImage::Format_RGB32);
    scan.fill(Qt::white);
    scan.setDotsPerMeterX(std::numeric_limits<int>::max());
    scan.setDotsPerMeterY(std::numeric_limits<int>::max());
    QByteArray tiny;
    QBuffer buffer(&tiny);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && scan.save(&buffer, "PNG"));
    QTest::newRow("PNG of a millionth of a millimetre") << "rpt/TicketForm.png" << tiny;
    const auto svg = [](const char *width, const char *height) {
        return QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"") + width + "\" height=\"" +
               height + "\"><rect width=\"9\" height=\"9\"/></svg>";
    };
    QTest::newRow("SVG of a hundredth of a millimetre") << "rpt/TicketForm.svg" << svg("0.01mm", "0.01mm");
    QTest::newRow("SVG 49 mm high") << "rpt/TicketForm.svg" << svg("210mm", "49mm");
    QTest::newRow("SVG 2001 mm wide") << "rpt/TicketForm.svg" << svg("2001mm", "148mm");
}

// A picture of a size no form has is not used: the preview shows the
// printer's white paper, at every zoom.
void tst_ticket_preview::pictureOfNoFormSize() {
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    PreviewSession s(false);
    writeBytes(s.home.file(name), bytes);
    QVERIFY(TicketPage::FormPicture::load(s.home.file(name)).isNull());
    TicketPreview preview;
    preview.resize(640, 480);
    QCOMPARE(preview.pageSizeMm(), QSizeF(210, 297));
    for (const PagePreview::Zoom zoom : {PagePreview::Zoom::WholePage, PagePreview::Zoom::PageWidth}) {
        preview.setZoom(zoom);
        const QImage page = preview.pageImage();
        QVERIFY(!page.isNull() && page.width() < 640);
        QCOMPARE(page.pixel(page.width() / 2, page.height() / 2), qRgb(255, 255, 255));
    }
    // The same picture at a form's size is used.
    if (name.endsWith(QLatin1String(".svg"))) {
        writeBytes(s.home.file(name),
                   bytes.replace("0.01mm", "100mm").replace("49mm", "50mm").replace("2001mm", "2000mm"));
        QVERIFY(!TicketPage::FormPicture::load(s.home.file(name)).isNull());
    }
}

// A scan whose resolution differs across and down (found by the fuzzer, kept
// in its corpus as unequal-resolution.png): 48 x 28 dots at 24 and 200 dots
// to the metre, so 2000 mm wide and 140 mm high. It is placed by its size on
// each axis, and the preview fits that page to the window's width at every
// zoom.
void tst_ticket_preview::pictureOfUnequalResolutions() {
    PreviewSession s(false);
    const QString png = s.home.file(QStringLiteral("rpt/TicketForm.png"));
    writeBytes(png, QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAADAAAAAcCAAAAAACB2MWAAAACXBIWXMAAAAYAAAAy"
                                           "AEU/dc7AAAAIUlEQVR42mNgIBn8JwmMVA2UBC"
                                           "sR7FENoxpGNdBZA4kAAEhCQPgXsz5wAAAAAElFTkSuQmCC"));
    const TicketPage::FormPicture form = TicketPage::FormPicture::load(png);
    QVERIFY(!form.isNull());
    QCOMPARE(form.sizeMm(), QSizeF(2000, 140));
    TicketPreview preview;
    QCOMPARE(preview.pageSizeMm(), QSizeF(2000, 140));
    for (const QSize window : {QSize(320, 240), QSize(640, 480)}) {
        preview.resize(window);
        for (const PagePreview::Zoom zoom : {PagePreview::Zoom::WholePage, PagePreview::Zoom::PageWidth}) {
            preview.setZoom(zoom);
            const QImage page = preview.pageImage();
            QVERIFY2(
                !page.isNull() && page.width() <= window.width(),
                qPrintable(
                    QStringLiteral("%1 dots wide in a window of %2").arg(page.width()).arg(window.width())));
            // Its sides as in millimetres, to the dot.
            QVERIFY(qAbs(page.height() - page.width() * 140.0 / 2000) <= 1);
        }
    }
    // At about a dot to the millimetre: the picture's dots 12 across and 7
    // down (a line each) are 500 to 542 mm across and 35 to 40 mm down, with
    // white paper between its lines.
    const QImage page = preview.renderAt(25);
    const double dotsPerMm = 25 / 25.4;
    const auto gray = [&](double xMm, double yMm) {
        return qGray(page.pixel(qRound(xMm * dotsPerMm), qRound(yMm * dotsPerMm)));
    };
    QVERIFY(gray(520, 80) < 128);   // the line down, below the line across
    QVERIFY(gray(700, 37.5) < 128); // the line across
    QVERIFY(gray(520, 20) > 200);   // above the line across: no line down
    QVERIFY(gray(700, 80) > 200);
}

VORLANE_GUI_TEST_MAIN(tst_ticket_preview)
#include "tst_ticket_preview.moc"
