// Where the ticket's code prints, as the print settings keep it: switched
// on and placed in 打印页面设置, checked to stay whole on the paper with the
// other printed texts, shown by the dialog's preview, the print preview and
// the calibration page.

#include "GuiTest.h"
#include "MessagePicture.h"
#include "PdfText.h"
#include "PrintingTicketWindow.h"
#include "TestStore.h"
#include "tickets/TicketPrint.h"
#include "tickets/TicketPrinting.h"
#include "tickets/TicketSettings.h"
#include "tickets/TicketStore.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPreviewWindow.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace {

constexpr int dpi = 254; // 10 pixels to the millimetre

// What zbarimg reads in the picture: each code's text.
QStringList readBack(const QImage &image, const QString &file) {
    image.save(file);
    QProcess p;
    // The order of the options counts: -Sdisable turns every kind of code off and -Sqrcode.enable
    // then turns QR alone back on, so printed digits or lines can't be read as some other barcode.
    p.start(QStringLiteral("zbarimg"),
            {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
             QStringLiteral("-Sqrcode.enable"), file});
    // Also false when zbarimg can't be started, so a missing program gives an empty list and fails
    // the caller's comparison.
    if (!p.waitForFinished(60000))
        return {};
    QString out = QString::fromUtf8(p.readAllStandardOutput());
    // The raw output ends with a line break; left in place, it would make split() add an empty
    // last entry.
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    // Splitting an empty string yields a list with one empty text, which would look like a code
    // that was read, so no output is turned into no entries here.
    return out.isEmpty() ? QStringList() : out.split(QLatin1Char('\n'));
}

// Draws one page of the PDF through pdftoppm. With -singlefile the program adds only ".png" to the
// base name and no page number, which is why the path loaded below is known beforehand. If the
// drawing fails, the image returned is null.
QImage pictureOf(const QString &pdf, int resolution) {
    const QString base = pdf + QStringLiteral("-page");
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(resolution),
                       QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

// Command1 names two buttons: on the window it opens the print settings, as here, and inside that
// dialog it is the one the tests press to save. The action runs on the open dialog.
struct PlaceSession : PrintingTicketWindow {
    PlaceSession() : PrintingTicketWindow(true) {}
    [[nodiscard]] bool onPrintSet(const std::function<void(QWidget *)> &action) {
        return actOnDialog(
            QStringLiteral("frmPrintSet"),
            [this] {
                QTest::mouseClick(child<QPushButton>(out, QStringLiteral("Command1")), Qt::LeftButton);
            },
            action);
    }
};

// A click on the check box's square, as a person aims.
void clickBox(QCheckBox *box) {
    // Without a point QTest clicks the middle of the widget, which in a check box wider than its
    // caption can miss the part that answers clicks.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

// Goes through key presses rather than setText(), so the box sees the edits a clerk would make.
// The old text is deleted first, so nothing of it is left beside the new one.
void retype(QWidget *dialog, const QString &name, const QString &text) {
    auto *box = child<QLineEdit>(dialog, name);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    typeText(box, text);
}

} // namespace

// Three of the tests drive the real dialogs through a PlaceSession of their own;
// codeBoxStaysWholeForAnyAcceptedPlace() opens no window and puts the check's answer against the
// place TicketPrint works out.
class tst_ticket_code_place : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchedOnAndPlaced();
    void placeKeptWhole_data();
    void placeKeptWhole();
    void codeBoxStaysWholeForAnyAcceptedPlace();
    void previewAndCalibrationShowTheCode();
};

// Off until the plant switches it on; then at its place, kept in the store.
void tst_ticket_code_place::switchedOnAndPlaced() {
    PlaceSession s;
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        auto *on = child<QCheckBox>(dialog, QStringLiteral("chkCode"));
        QVERIFY(!on->isChecked());
        // The three boxes are, in order, the distance down, the distance across and the side, all
        // in millimetres.
        for (int i = 0; i < 3; ++i)
            QVERIFY(!child<QLineEdit>(dialog, QStringLiteral("txtCode(%1)").arg(i))->isEnabled());
        auto *preview = child<TicketPreview>(dialog, QStringLiteral("picPreview"));
        // Nothing is placed while the code is off, so this has to be tested before the corner or
        // the side is read from it.
        QVERIFY(!preview->placedCode());
        // By the keyboard, as a clerk tabs to it.
        on->setFocus();
        QTest::keyClick(on, Qt::Key_Space);
        QVERIFY(on->isChecked());
        QVERIFY(child<QLineEdit>(dialog, QStringLiteral("txtCode(0)"))->isEnabled());
        retype(dialog, QStringLiteral("txtCode(0)"), QStringLiteral("70"));
        retype(dialog, QStringLiteral("txtCode(1)"), QStringLiteral("150"));
        retype(dialog, QStringLiteral("txtCode(2)"), QStringLiteral("32"));
        // The preview shows it where it will print: 25 mm down with the offsets.
        QVERIFY(preview->placedCode());
        // The point has across first, the boxes have down first: 150 + 0 across and 70 + 25 down
        // give (150, 95). The offsets move the corner only; the side stays 32.
        QCOMPARE(preview->placedCode()->cornerMm, QPointF(150, 95));
        QCOMPARE(preview->placedCode()->sideMm, 32.0);
        dialog->grab().save(QDir::current().filePath(QStringLiteral("print-settings-code.png")));
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    }));
    // value(0) gives an empty entry when no message was shown, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("保存成功"));
    TicketSettings::CodePlace stored = TicketSettings::ReadCodePlace(testConn());
    QVERIFY(stored.printed);
    QCOMPARE(stored.down, 70.0f);
    QCOMPARE(stored.across, 150.0f);
    QCOMPARE(stored.side, 32.0f);

    // Switched off again: it no longer prints; its place is kept for later.
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        auto *on = child<QCheckBox>(dialog, QStringLiteral("chkCode"));
        // The dialog is opened anew here, so the tick and the 32 come from what the first save
        // stored.
        QVERIFY(on->isChecked());
        QCOMPARE(child<QLineEdit>(dialog, QStringLiteral("txtCode(2)"))->text(), QStringLiteral("32"));
        clickBox(on);
        QVERIFY(!on->isChecked());
        // A box left unfinished while off is no reason to refuse.
        retype(dialog, QStringLiteral("txtCode(2)"), QStringLiteral("abc"));
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
    }));
    QCOMPARE(MsgBox::Test::takeShown().value(0).text, QStringLiteral("保存成功"));
    stored = TicketSettings::ReadCodePlace(testConn());
    QVERIFY(!stored.printed);
    QCOMPARE(stored.down, 70.0f);
    // Still 32 although "abc" stood in the box at saving: with the code off, the unfinished text
    // is neither refused nor stored in place of the good one.
    QCOMPARE(stored.side, 32.0f);
}

// The code's place and side checked as the offsets and the mark are, on the
// test printer's paper: an A4 sheet drawn whole (210 × 297 mm). A refusal
// names the box and keeps the dialog open on it; nothing is stored.
void tst_ticket_code_place::placeKeptWhole_data() {
    QTest::addColumn<QString>("stored");    // "down across side" stored, switched on; empty: off
    QTest::addColumn<QStringList>("typed"); // box name, text, box name, text ...
    QTest::addColumn<QString>("refusal");   // empty: saved
    QTest::addColumn<QString>("focused");
    // Rows that type only one of these leave the other boxes as the dialog fills them. The
    // refusals below show the side then in use: 210 - 30 = 180 is the farthest the code may go
    // across.
    const QString across = QStringLiteral("txtCode(1)"), side = QStringLiteral("txtCode(2)");
    QTest::newRow("side too small") << QString() << QStringList{side, QStringLiteral("20")}
                                    << QStringLiteral("二维码边长至少 25 mm，手机才能可靠地扫读。") << side;
    QTest::newRow("side not a number") << QString() << QStringList{side, QStringLiteral("三十")}
                                       << QStringLiteral("二维码边长只能填写数字（毫米），如 30。") << side;
    // A lone blank counts as empty, not as a wrong number, and so gets the message that asks for a
    // value.
    QTest::newRow("side empty") << QString() << QStringList{side, QStringLiteral(" ")}
                                << QStringLiteral("请填写二维码边长（毫米）。") << side;
    QTest::newRow("past the right edge")
        << QString() << QStringList{across, QStringLiteral("181")}
        << QStringLiteral("二维码水平超出纸张范围，请填写 0 到 180 之间的数字（毫米）。") << across;
    // The end of the range is itself allowed: 180 + 30 = 210 touches the edge of the sheet, while
    // 181 in the row above would reach 211.
    QTest::newRow("right at the edge")
        << QString() << QStringList{across, QStringLiteral("180")} << QString() << QString();
    // No place could make this side fit, so the refusal names the side and puts the focus there
    // rather than on a distance.
    QTest::newRow("larger than the sheet")
        << QString() << QStringList{side, QStringLiteral("300")}
        << QStringLiteral(
               "二维码边长 300 mm 比所选打印机能打印的范围（210 × 297 毫米）还大，请把二维码边长改小。")
        << side;
    QTest::newRow("place not a number")
        << QString() << QStringList{across, QStringLiteral("右下角")}
        << QStringLiteral("二维码水平只能填写数字（毫米），如 96 或 12.5。") << across;
    // The code where it is stored leaves the offsets less room, as the mark does.
    QTest::newRow("offsets held by the code")
        << QStringLiteral("240 150 30") << QStringList{QStringLiteral("txt(0)"), QStringLiteral("30")}
        << QStringLiteral("垂直位移超出纸张范围，请填写 0 到 27 之间的数字（毫米），"
                          "二维码（二维码垂直 240 mm）才能完整印在纸上。")
        << QStringLiteral("txt(0)");
    // In the row above, an offset of 30 is refused because 30 + 240 + 30 = 300 passes 297, which
    // leaves at most 27. Here the code moves up in the same save, 30 + 200 + 30 = 260, so the
    // check has to weigh the newly typed places together and not against the stored ones.
    QTest::newRow("offsets and code moved together")
        << QStringLiteral("240 150 30")
        << QStringList{QStringLiteral("txt(0)"), QStringLiteral("30"), QStringLiteral("txtCode(0)"),
                       QStringLiteral("200")}
        << QString() << QString();
}

void tst_ticket_code_place::placeKeptWhole() {
    QFETCH(QString, stored);
    QFETCH(QStringList, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, focused);
    PlaceSession s;
    // Skipping empty parts matters for the rows with nothing stored: an empty text then gives an
    // empty list and the save below is passed over.
    const QStringList place = stored.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!place.isEmpty())
        TicketSettings::SaveCodePlace(testConn(), {true, place[0], place[1], place[2]});
    // Read after the row's own place is stored, so a refusal is compared with that place and not
    // with the state before it.
    const TicketSettings::CodePlaceTexts before = TicketSettings::CodePlaceTextsOf(testConn());
    bool stillOpen = false;
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        auto *on = child<QCheckBox>(dialog, QStringLiteral("chkCode"));
        // Rows with a stored place open with the code already on; a click there would switch it
        // off and its place would no longer be checked.
        if (!on->isChecked())
            clickBox(on);
        // The list is read in pairs, the box's name and then its text, and typed in that order.
        for (int i = 0; i + 1 < typed.size(); i += 2)
            retype(dialog, typed[i], typed[i + 1]);
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("Command1")), Qt::LeftButton);
        // Noted before close() below, since afterwards a refused dialog would look the same as a
        // saved one.
        stillOpen = dialog->isVisible();
        if (stillOpen) {
            QCOMPARE(dialog->focusWidget(), child<QLineEdit>(dialog, focused));
            // Only this row leaves a picture. The message is looked at with shown() and not taken,
            // because the count after the step still expects to find it.
            if (QByteArray(QTest::currentDataTag()) == "offsets held by the code")
                saveWithMessage(dialog, MsgBox::Test::shown().value(0),
                                QStringLiteral("print-settings-code-refused.png"));
            dialog->close();
        }
    }));
    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    // Exactly one message, saved or refused. The check also guards shown[0] below, as a failed
    // QCOMPARE leaves the function.
    QCOMPARE(shown.size(), 1);
    const TicketSettings::CodePlaceTexts after = TicketSettings::CodePlaceTextsOf(testConn());
    if (refusal.isEmpty()) {
        QCOMPARE(shown[0].text, QStringLiteral("保存成功"));
        QVERIFY(after.printed);
    } else {
        QCOMPARE(shown[0].text, refusal);
        QVERIFY(stillOpen);
        // The box was ticked in the dialog, so for rows that started with the code off this shows
        // that a refusal doesn't store the tick either. The places are compared as texts, which
        // catches a change in how they are written too.
        QCOMPARE(after.printed, before.printed);
        QCOMPARE((QStringList{after.down, after.across, after.side}),
                 (QStringList{before.down, before.across, before.side}));
    }
}

// For any place the check accepts, the code's square lies inside the drawing
// area; one millimetre beyond either end of the range it names is refused.
void tst_ticket_code_place::codeBoxStaysWholeForAnyAcceptedPlace() {
    using TicketSettings::OffsetProblem;
    using TicketSettings::TypedPlace;
    // Each case is a drawing area, width by height, with the side of the code, all in millimetres.
    // The fractions are there to catch a range whose rounded end would let the square stick out.
    const struct {
        QSizeF area;
        double side;
    } cases[] = {{{210, 297}, 25}, {{201.6, 287}, 30}, {{210, 148}, 40.5}};
    for (const auto &c : cases) {
        const QList<TicketSettings::PrintedBox> boxes = TicketPrint::PrintedBoxes(c.side);
        // The same 25 down and 0 across are handed to CodeCorner() below; if the two differed, the
        // check and the drawing would be compared for different sheets.
        const QString offsets[2] = {QStringLiteral("25"), QStringLiteral("0")};
        // The code is the third place, index 2, which is the index a refusal of it must name. The
        // other two are fixed, so only the code's distances vary.
        const auto check = [&](const QString &down, const QString &across) {
            return TicketSettings::CheckPlaces({TypedPlace{{offsets[0], offsets[1]}, false},
                                                TypedPlace{{QStringLiteral("0"), QStringLiteral("0")}, false},
                                                TypedPlace{{down, across}, true}},
                                               boxes, c.area);
        };
        // A distance far off the sheet is typed only to get the allowed range back with the
        // refusal. On 210 × 297 with side 25 the lower edge stays on the paper up to 297 - 25 - 25
        // = 247.
        const TicketSettings::PlaceCheck farDown = check(QStringLiteral("99999"), QStringLiteral("0"));
        QCOMPARE(farDown.problem, OffsetProblem::OutOfRange);
        QCOMPARE(farDown.place, 2);
        const TicketSettings::PlaceCheck farAcross = check(QStringLiteral("0"), QStringLiteral("99999"));
        QCOMPARE(farAcross.box, 1);
        // Each range was found with the other distance at 0. Trying the four pairs of ends shows
        // that they also hold together.
        for (const double d : {farDown.range.lowest, farDown.range.highest}) {
            for (const double a : {farAcross.range.lowest, farAcross.range.highest}) {
                // The ends go back in as NumberText() writes them, so a limit that rounding pushed
                // past the true one would be refused here.
                QCOMPARE(check(TicketSettings::NumberText(d), TicketSettings::NumberText(a)).problem,
                         OffsetProblem::None);
                const QPointF corner =
                    TicketPrint::CodeCorner({true, float(d), float(a), float(c.side)}, {25, 0});
                QVERIFY(corner.x() >= 0 && corner.y() >= 0 && corner.x() + c.side <= c.area.width() &&
                        corner.y() + c.side <= c.area.height());
            }
        }
        // Each end is tried on one axis: the high end going down here, the low end going across
        // below.
        QCOMPARE(check(TicketSettings::NumberText(farDown.range.highest + 1), QStringLiteral("0")).problem,
                 OffsetProblem::OutOfRange);
        QCOMPARE(check(QStringLiteral("0"), TicketSettings::NumberText(farAcross.range.lowest - 1)).problem,
                 OffsetProblem::OutOfRange);
    }
}

// The print preview paints the code at its place as the printer does (its
// text a note, never a signed ticket); the calibration page marks its square.
void tst_ticket_code_place::previewAndCalibrationShowTheCode() {
    PlaceSession s;
    // Stored before the preview is opened. With the offset of 25 the corner comes to 70 + 25 = 95
    // down, and the side of 30 puts the far edges at 180 across and 125 down.
    TicketSettings::SaveCodePlace(testConn(),
                                  {true, QStringLiteral("70"), QStringLiteral("150"), QStringLiteral("30")});
    // A ticket as a clerk writes it, saved and shown.
    s.typeNewTicket();
    const QStringList texts = TicketPrint::SampleTexts(QDate(2026, 12, 15));
    // Box 0 is left as it is. Box 1 takes sample text 0, and from box 2 on each box takes the text
    // of its own number.
    for (int i = 1; i < TicketForm::BoxCount; ++i) {
        s.box(i)->clear();
        typeText(s.box(i), texts[i == 1 ? 0 : i]);
    }
    // The answers have to wait in the queue before the click, in the order the questions come: Ok
    // first, then No.
    MsgBox::Test::queueAnswer(MsgBox::Answer::Ok);
    MsgBox::Test::queueAnswer(MsgBox::Answer::No);
    s.click(QStringLiteral("save"));
    // The form is moved to the saved ticket by its number before it goes to browsing, so the
    // preview has that ticket to show.
    s.out->form()->setCursor(s.out->form()->store().search(
        TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000001")));
    s.out->form()->toBrowsing();
    s.out->form()->showFirst();
    // Clears the messages left by the save; the check after the calibration expects none at all.
    MsgBox::Test::takeShown();
    DIALOG_STEP(actOnDialog(
        QStringLiteral("frmPreview"), [&] { s.click(QStringLiteral("preview")); },
        [&](QWidget *dialog) {
            auto *preview = child<TicketPreview>(dialog, QStringLiteral("picPreview"));
            QVERIFY(preview->placedCode());
            QCOMPARE(preview->placedCode()->cornerMm, QPointF(150, 95));
            const QImage page = preview->renderAt(dpi);
            const QStringList read =
                readBack(page, QDir::current().filePath(QStringLiteral("ticket-preview-code.png")));
            // Comparing whole lists asks for exactly one readable code: none, a second one or
            // another text fails.
            QCOMPARE(read, QStringList{TicketPrinting::PreviewCodeText()});
            dialog->grab().save(QDir::current().filePath(QStringLiteral("ticket-preview-with-code.png")));
            dialog->close();
        }));

    const QString calibration = s.home.file(QStringLiteral("calibration.pdf"));
    // Must come before the calibrate button is pressed, so that the page goes to the file read
    // below.
    PrinterSeam::Test::redirectToPdf(calibration);
    DIALOG_STEP(s.onPrintSet([&](QWidget *dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, QStringLiteral("cmdCalibrate")), Qt::LeftButton);
        dialog->close();
    }));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());
    const QList<PdfText::Word> words = PdfText::words(calibration);
    // The caption stands 1 mm in from the corner both ways, 150 + 1 and 95 + 1, with 0.3 mm
    // allowed for the font and rounding.
    QVERIFY(std::any_of(words.begin(), words.end(), [](const PdfText::Word &w) {
        return w.text == QStringLiteral("二维码") && qAbs(w.left - 151) <= 0.3 && qAbs(w.top - 96) <= 0.3;
    }));
    // The square's edges, and nothing of the code itself.
    const QImage page = pictureOf(calibration, dpi);
    // Ten pixels to the millimetre holds because the page is drawn at dpi: 165 mm across is pixel
    // 1650.
    const auto dark = [&](double xMm, double yMm) {
        return qGray(page.pixel(qRound(xMm * 10), qRound(yMm * 10))) < 128;
    };
    // Each of the four edges is touched at three points away from the corners, so a line that is
    // missing or too short shows up.
    for (const double along : {5.0, 15.0, 25.0}) {
        QVERIFY(dark(150 + along, 95) && dark(150 + along, 125));
        QVERIFY(dark(150, 95 + along) && dark(180, 95 + along));
    }
    // A point well inside the square, 15 mm from its left edge and 20 mm below its top, has to
    // stay light.
    QVERIFY(!dark(165, 115));
}

VORLANE_GUI_TEST_MAIN(tst_ticket_code_place)
#include "tst_ticket_code_place.moc"
