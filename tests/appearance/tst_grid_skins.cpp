/*
 * Measures whether the text of the program's list grids can be read, both from the colours that
 * model and palette ask for and from the pixels of a grab. The first test stores records, opens
 * four windows and loads one look after another over them; each time the helper that lists faults
 * inspects the grid, and the lines it returns are gathered and judged once at the end. The second
 * test counts strongly coloured pixels in a cell with an emoji. Events are processed before each
 * grab, since otherwise the picture could still show the previous look. Pictures of the grids are
 * saved along the way.
 */
#include "../summary/SummaryFixture.h"
#include "AppearanceSession.h"
#include "RightsData.h"
#include "appearance/SkinFile.h"
#include "widgets/FlexGrid.h"

#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableView>

namespace {

QString picture(const QString &name) {
    QDir().mkpath(QStringLiteral("appearance"));
    return QDir::current().filePath(QStringLiteral("appearance/") + name + QStringLiteral(".png"));
}

// An invalid variant means the model sets no colour of its own for that role, so the palette
// colour given as the second argument counts.
QColor colourOf(const QVariant &role, const QColor &otherwise) {
    return role.isValid() ? role.value<QColor>() : otherwise;
}

// The colour that covers most of the rectangle, and the one that stands out
// most from it (the strokes of the text).
struct Painted {
    QColor ground, ink;
};
// Works in two passes over a count of colours: the first finds the most frequent one, the second
// the one with the greatest contrast to it. Both passes need the full count, so they cannot be
// merged into the pixel loop.
Painted painted(const QImage &image, const QRect &rect) {
    QHash<QRgb, int> counts;
    // One pixel is cut from each side so that grid lines and section borders do not count as ink.
    // The intersection with the image keeps pixel() inside its bounds.
    const QRect r = rect.adjusted(1, 1, -1, -1) & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    // Ink starts as the ground itself. A cell painted in one flat colour therefore returns two
    // equal colours, which the caller sees as text without any contrast.
    QColor ink = QColor::fromRgb(ground);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (ThemeColors::contrast(QColor(QRgb(it.key())), QColor(QRgb(ground))) >
            ThemeColors::contrast(ink, QColor(QRgb(ground))))
            ink = QColor(QRgb(it.key()));
    return {QColor(QRgb(ground)), ink};
}

// Below these the text of a grid cannot be read: the colours the grid asks
// for (as readable text needs them) and the strongest stroke actually
// painted, which the soft edges of thin glyphs bring closer to the ground
// (light text on the house's pale rows was painted at 1.1 to 1.3).
constexpr double askedContrast = 4.5;
constexpr double paintedContrast = 2.0;

// Every cell with text that shows, the header sections and the selected row
// of the grid: what cannot be read, one line each.
QStringList unreadable(FlexGrid *grid) {
    QStringList faults;
    QTableView *view = grid->view();
    QAbstractItemModel *model = view->model();
    const QPalette p = view->palette();
    // One grab serves all the cells. RGB32 makes the pixels opaque, so that a colour counted in
    // the image can be compared directly with a colour from the model or the palette.
    const QImage cells = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int r = 0; r < model->rowCount(); ++r) {
        for (int c = 0; c < model->columnCount(); ++c) {
            const QModelIndex index = model->index(r, c);
            const QRect rect = view->visualRect(index);
            // A cell that is hidden, scrolled out of the viewport or blank has no painted text to
            // measure and would only give false faults.
            if (view->isColumnHidden(c) || !rect.intersects(view->viewport()->rect()) ||
                index.data().toString().trimmed().isEmpty())
                continue;
            // A selected cell is drawn in the highlight colours, so the model's own background and
            // foreground are left aside for it.
            const bool selected = view->selectionModel()->isSelected(index);
            const QColor ground = selected
                                      ? p.color(QPalette::Highlight)
                                      : colourOf(index.data(Qt::BackgroundRole), p.color(QPalette::Base));
            const QColor text = selected ? p.color(QPalette::HighlightedText)
                                         : colourOf(index.data(Qt::ForegroundRole), p.color(QPalette::Text));
            // Model row 0 is reported as row 1, while columns keep their zero-based index. The
            // cell's text goes in last, so that a percent sign with a digit in it is not taken for
            // a marker by a later arg().
            const QString cell = QStringLiteral("row %1 column %2%3 \"%4\"")
                                     .arg(r + 1)
                                     .arg(c)
                                     .arg(selected ? QStringLiteral(" (selected)") : QString())
                                     .arg(index.data().toString());
            // This judges the colours asked for, before any painting. A contrast of exactly 4.5
            // passes.
            if (ThemeColors::contrast(text, ground) < askedContrast)
                faults << QStringLiteral("%1: %2 on %3").arg(cell, text.name(), ground.name());
            // A cell that is partly scrolled out is cut to its visible part, because the grab
            // holds nothing beyond the viewport.
            const Painted seen = painted(cells, rect.intersected(view->viewport()->rect()));
            // Exact equality of the ground is demanded of unselected cells only; a selected one is
            // still held to the painted contrast below.
            if (!selected && seen.ground != ground)
                faults << QStringLiteral("%1: painted on %2, not %3")
                              .arg(cell, seen.ground.name(), ground.name());
            if (ThemeColors::contrast(seen.ink, seen.ground) < paintedContrast)
                faults
                    << QStringLiteral("%1: painted %2 on %3").arg(cell, seen.ink.name(), seen.ground.name());
        }
    }
    QHeaderView *header = view->horizontalHeader();
    // The header is a widget of its own, outside the view's viewport, so it needs its own grab and
    // its rectangles are in the header's coordinates.
    const QImage heads = header->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int c = 0; c < model->columnCount(); ++c) {
        if (header->isSectionHidden(c) || model->headerData(c, Qt::Horizontal).toString().isEmpty())
            continue;
        // Sections without colours of their own fall back to the button colours, where cells fall
        // back to Base and Text.
        const QColor ground =
            colourOf(model->headerData(c, Qt::Horizontal, Qt::BackgroundRole), p.color(QPalette::Button));
        const QColor text =
            colourOf(model->headerData(c, Qt::Horizontal, Qt::ForegroundRole), p.color(QPalette::ButtonText));
        const QString section =
            QStringLiteral("header \"%1\"").arg(model->headerData(c, Qt::Horizontal).toString());
        if (ThemeColors::contrast(text, ground) < askedContrast)
            faults << QStringLiteral("%1: %2 on %3").arg(section, text.name(), ground.name());
        const QRect rect(header->sectionViewportPosition(c), 0, header->sectionSize(c), header->height());
        const Painted seen = painted(heads, rect.intersected(header->rect()));
        if (ThemeColors::contrast(seen.ink, seen.ground) < paintedContrast)
            faults
                << QStringLiteral("%1: painted %2 on %3").arg(section, seen.ink.name(), seen.ground.name());
    }
    return faults;
}

} // namespace

class tst_grid_skins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyGridReadsUnderEverySkin();
    void emojiShowInColour();
};

// The four list grids of the program under no skin and under every variant of
// every shipped skin: each text, the header and the selected row read, and a
// picture of each grid goes into the build folder.
void tst_grid_skins::everyGridReadsUnderEverySkin() {
    AppearanceSession s;
    // Department D3 gets user u3 in the loop below, and so on. Six records of each kind leave the
    // grids well above the four rows waited for later.
    for (int i = 1; i <= 6; ++i)
        RightsData::addDept(QStringLiteral("D%1").arg(i), QStringLiteral("第%1分店").arg(i));
    for (int i = 1; i <= 6; ++i)
        RightsData::addUser(QStringLiteral("u%1").arg(i), QStringLiteral("员工%1").arg(i),
                            QStringLiteral("D%1").arg(i));
    storeSummaryFixture();

    // The order of this table matters: grids[2] and grids[3] below pick the rights and the summary
    // window by position, and windows[i] names the pictures of grids[i].
    const struct {
        const char *caption, *grid, *file;
    } windows[] = {{"部门设置", "grdMain", "dept"},
                   {"用户设置", "grdMain", "user"},
                   {"权限设置", "Grid1", "rights"},
                   {"送货汇总", "grdSum", "summary"}};
    QList<QPair<QWidget *, FlexGrid *>> grids;
    for (const auto &w : windows) {
        QWidget *window = s.main->openFunction(QString::fromUtf8(w.caption));
        QVERIFY2(window, w.caption);
        grids << qMakePair(window, child<FlexGrid>(window, QString::fromLatin1(w.grid)));
        QVERIFY2(grids.last().second, w.grid);
    }
    // The system module's rights, and December's deliveries by company and site.
    QTest::mouseClick(child<QRadioButton>(grids[2].first, QStringLiteral("optMod(0)")), Qt::LeftButton, {},
                      QPoint(6, 6));
    QWidget *summary = grids[3].first;
    child<QDateEdit>(summary, QStringLiteral("dt(0)"))->setDate(QDate(2026, 12, 1));
    child<QDateEdit>(summary, QStringLiteral("dt(1)"))->setDate(QDate(2026, 12, 31));
    clickToolbar(summary, QStringLiteral("srch"));
    // The wait covers grids that fill after the click. It also guarantees that the second data
    // row, which is selected later, exists.
    for (const auto &[window, grid] : grids)
        QTRY_VERIFY2(grid->rows() >= 4, qPrintable(window->objectName()));
    QVERIFY(MsgBox::Test::takeShown().isEmpty());

    struct Look {
        QString name, path, ini;
    };
    // An empty path takes the skin off, so the first look is the plain program. The others are
    // named after both files: Dark.cjstyles with NormalGraphite.ini becomes "Dark-NormalGraphite".
    QList<Look> looks{{QStringLiteral("none"), QString(), QString()}};
    for (const SkinDescription &skin : SkinFile::list(s.home.file(QStringLiteral("Styles")), false))
        for (const SkinVariant &v : skin.variants)
            looks << Look{QFileInfo(skin.path).completeBaseName() + QLatin1Char('-') +
                              QFileInfo(v.iniFileName).completeBaseName(),
                          skin.path, v.iniFileName};
    // Without this check a skin folder that was not found would leave just the look "none", and
    // the test would pass without having tried a skin.
    QVERIFY(looks.size() > 10);

    // Faults are collected over all looks instead of stopping at the first, so one run shows the
    // whole extent of a bad colour.
    QStringList faults;
    for (const Look &look : looks) {
        QVERIFY(testSkin().loadSkin(look.path, look.ini).ok());
        for (int i = 0; i < grids.size(); ++i) {
            const auto &[window, grid] = grids[i];
            // The window is brought forward and the view given the focus, so that the selected row
            // is drawn in its active state.
            s.main->mdiArea()->setActiveSubWindow(AppearanceSession::frameOf(window));
            // The second data row chosen, as by a click on it.
            grid->view()->setFocus();
            grid->view()->setCurrentIndex(grid->view()->model()->index(1, 1));
            QCoreApplication::processEvents();
            QVERIFY(grid->grab().save(
                picture(QStringLiteral("grid-%1-%2").arg(QString::fromLatin1(windows[i].file), look.name))));
            for (const QString &fault : unreadable(grid))
                faults << look.name + QLatin1Char(' ') + QString::fromLatin1(windows[i].file) +
                              QStringLiteral(": ") + fault;
        }
    }
    // At most twelve faults are printed, while the number in front counts them all.
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 unreadable, among them:\n").arg(faults.size()) +
                                          faults.mid(0, 12).join(QLatin1Char('\n'))));
}

// A department named with an emoji: the grid draws the emoji in its colours,
// not an empty box in the colour of the text.
void tst_grid_skins::emojiShowInColour() {
    AppearanceSession s;
    RightsData::addDept(QStringLiteral("D1"), QStringLiteral("车队🚚"));
    RightsData::addDept(QStringLiteral("D2"), QStringLiteral("搅拌站"));
    QWidget *window = s.main->openFunction(QStringLiteral("部门设置"));
    QVERIFY(window);
    FlexGrid *grid = child<FlexGrid>(window, QStringLiteral("grdMain"));
    QTableView *view = grid->view();
    // Waits until the grid has filled, so that both names are in the model when the search below
    // starts.
    QTRY_COMPARE(grid->rows(), 3);
    // The cells are found by their text, so the test does not depend on the column or the sort
    // order of the names.
    QModelIndex withEmoji, without;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        for (int c = 0; c < view->model()->columnCount(); ++c) {
            const QString text = view->model()->index(r, c).data().toString();
            if (text == QStringLiteral("车队🚚"))
                withEmoji = view->model()->index(r, c);
            else if (text == QStringLiteral("搅拌站"))
                without = view->model()->index(r, c);
        }
    QVERIFY(withEmoji.isValid() && without.isValid());
    s.main->mdiArea()->setActiveSubWindow(AppearanceSession::frameOf(window));
    QCoreApplication::processEvents();
    const QImage shown = view->viewport()->grab().toImage();
    QVERIFY(grid->grab().save(picture(QStringLiteral("grid-dept-emoji"))));
    // Pixels of a strong colour: the emoji's own; a name without one has none.
    const auto colourful = [&shown](const QRect &rect) {
        int n = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                // The limit on saturation leaves out greys: (200, 40, 40) has 0.8 and counts,
                // (120, 120, 130) has about 0.08 and does not. The limit on value leaves out
                // near-blacks, whose saturation can be high without any visible colour.
                n += c.hsvSaturationF() > 0.5 && c.valueF() > 0.3;
            }
        return n;
    };
    // This is the control for the next check: ground, text and soft edges of an ordinary cell must
    // count nothing, so that whatever is counted in the other cell comes from the emoji.
    QCOMPARE(colourful(view->visualRect(without)), 0);
    QVERIFY2(colourful(view->visualRect(withEmoji)) > 20,
             qPrintable(QString::number(colourful(view->visualRect(withEmoji)))));
}

VORLANE_GUI_TEST_MAIN(tst_grid_skins)
#include "tst_grid_skins.moc"
