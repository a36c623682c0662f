/*
 * Shows a table with one header row through a Qt table view, fed either by cells kept here or by a
 * program's model behind a proxy. Callers count the header as row 0 while the view counts data
 * rows from 0, so each crossing between them shifts by one. Colours are stored as written and
 * turned into the skin's shades when the view asks for them. followSkin brings new skin colours to
 * both sources. Once look_ is set, the cell readers ask the proxy and the cell writers return
 * without effect.
 */
#include "widgets/FlexGrid.h"

#include "widgets/Twips.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

namespace {
// A cell as the program wrote it. An invalid back or fore means that no colour was given, and one
// is chosen when the cell is drawn.
struct Cell {
    QString text;
    QColor back;
    QColor fore;
    QString accessibleText; // what a screen reader reads, when not the text
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
} // namespace

namespace {

// QColor ignores the alpha byte of a QRgb, so a plain 0xRRGGBB value gives an opaque colour.
QColor rgb(quint32 c) {
    return QColor(QRgb(c));
}

// The background a cell is drawn with: the house colours that StyleGrid
// writes become the skin's; other colours the program gives (a total row)
// become a shade of them on a dark grid. Invalid: the view's own.
QColor shownBack(const GridColors &colors, const QColor &stored) {
    if (!stored.isValid())
        return {};
    // rgb() carries an alpha byte of 0xFF; without the mask no stored colour could equal a
    // 0xRRGGBB constant.
    const quint32 v = stored.rgb() & 0xFFFFFF;
    if (v == GridColors::HouseFixed)
        return rgb(colors.fixed);
    if (v == GridColors::HouseOddRow)
        return rgb(colors.oddRow);
    if (v == GridColors::HouseEvenRow)
        return rgb(colors.evenRow);
    // Whether the grid is dark is judged by its odd-row shade alone. A light colour is then
    // blended with that shade; a dark one, or one on a light grid, is drawn as given.
    if (GridColors::isDark(colors.oddRow) && !GridColors::isDark(v))
        return rgb(GridColors::mix(colors.oddRow, v, 0.3));
    return stored;
}

// The text colour on that background: the colour given when it reads there,
// else the grid's own text colour, always readable.
QColor shownFore(const GridColors &colors, const QColor &fore, const QColor &back, bool fixed) {
    // With no background known there is nothing to measure contrast against, so the given colour
    // passes through, even an invalid one.
    if (!back.isValid())
        return fore;
    // The contrast is taken against the shade actually drawn, not the stored colour. Black header
    // text therefore stays on a light header but gives way when the skin turns the header dark.
    const quint32 ground = back.rgb() & 0xFFFFFF;
    if (fore.isValid() && GridColors::contrast(fore.rgb() & 0xFFFFFF, ground) >= 4.5)
        return fore;
    return rgb(GridColors::readableOn(ground, fixed ? colors.fixedText : colors.text));
}

// The house colours StyleGrid gives a row: the header, then the two stripes.
QColor houseBack(int row) {
    if (row == 0)
        return rgb(GridColors::HouseFixed);
    // Row 1, the first data row, takes the odd stripe and row 2 the even one. StyleGrid applies
    // the same rule to the grid's own cells; change both together, or the two kinds of grid will
    // differ.
    return rgb(row % 2 == 1 ? GridColors::HouseOddRow : GridColors::HouseEvenRow);
}

// Data rows get no colour of their own, which makes shownFore pick a readable one.
QColor houseFore(int row) {
    return row == 0 ? QColor(0, 0, 0) : QColor();
}

} // namespace

// Rows of the grid including the header row; the view shows row 0 as its
// horizontal header and rows 1..n as its rows 0..n-1.
class FlexGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Starts as the header alone, with two empty cells. cells[0] must exist and each row must hold
    // colCount cells, because data and headerData index without checking the lengths.
    QVector<QVector<Cell>> cells{QVector<Cell>(2)};
    int colCount = 2;
    // Used for header cells that have no background of their own.
    QColor fixedBack{Qt::lightGray};
    // While false, changes are stored without telling the view; resume makes up for it.
    bool redraw = true;
    GridColors colors; // of the current skin

    QColor shownBack(const Cell &c, bool fixed) const {
        // The cell's own colour wins, then fixedBack for a header cell; a data cell without one
        // stays invalid. The skin's shade is applied last.
        return ::shownBack(colors, c.back.isValid() ? c.back : (fixed ? fixedBack : QColor()));
    }
    QColor shownFore(const Cell &c, bool fixed) const {
        return ::shownFore(colors, c.fore, shownBack(c, fixed), fixed);
    }

    int rowCount(const QModelIndex &parent = {}) const override {
        // A table's cells have no children, hence 0 for a valid parent. The header is not counted,
        // and since reshape keeps at least one row the result cannot be negative.
        return parent.isValid() ? 0 : static_cast<int>(cells.size()) - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : colCount; }

    // Serves header and data cells alike. An invalid colour is returned as an empty QVariant,
    // which leaves the view's own colour in force; a QVariant holding an invalid QColor would
    // still count as an answer.
    QVariant cellData(const Cell &c, int role, bool fixed) const {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return c.text;
        case Qt::AccessibleTextRole:
            return c.accessibleText.isEmpty() ? c.text : c.accessibleText;
        case Qt::BackgroundRole: {
            const QColor back = shownBack(c, fixed);
            return back.isValid() ? QVariant(back) : QVariant();
        }
        case Qt::ForegroundRole: {
            const QColor fore = shownFore(c, fixed);
            return fore.isValid() ? QVariant(fore) : QVariant();
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(c.alignment);
        default:
            return {};
        }
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        // The view's row 0 is cells[1], as cells[0] is the header.
        return cellData(cells[index.row() + 1][index.column()], role, false);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= colCount)
            return {};
        return cellData(cells[0][section], role, true);
    }

    // Takes a row counted with the header. The header is drawn by a separate header view, which
    // listens to headerDataChanged and not to dataChanged.
    void changed(int row, int col) {
        if (!redraw)
            return;
        if (row == 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        else
            Q_EMIT dataChanged(index(row - 1, col), index(row - 1, col));
    }

    // Cells that remain keep their contents and new ones are empty. The reset is sent even while
    // redraw is off, and it clears the view's current cell and selection.
    void reshape(int rows, int cols) {
        beginResetModel();
        // The header row cannot be removed: asking for 0 rows leaves 1.
        rows = qMax(rows, 1);
        cols = qMax(cols, 0);
        cells.resize(rows);
        for (auto &r : cells)
            r.resize(cols);
        colCount = cols;
        endResetModel();
    }

    void appendRow(QVector<Cell> row) {
        // The new row's number as the view counts it: with a header and three data rows, cells has
        // four entries and the new row is 3. The row passed in must already have colCount cells.
        const int at = rowCount();
        if (redraw)
            beginInsertRows({}, at, at);
        cells.append(std::move(row));
        if (redraw)
            endInsertRows();
    }

    // Rows may have been added unannounced while redraw was off, so only a full reset brings the
    // view back in step. The current cell and selection are lost with it.
    void resume() {
        beginResetModel();
        endResetModel();
    }

    // Announces new colours without a reset, so the current row and selection survive. The size
    // checks avoid signals with invalid indexes or sections on an empty grid.
    void repaintAll() {
        if (!redraw)
            return;
        if (rowCount() > 0 && colCount > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, colCount - 1));
        if (colCount > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, colCount - 1);
    }
};

// A model of the program's shown in the grid: its texts, alignment and
// accessible texts as it gives them, in the house look that StyleGrid gives
// the grid's own cells (header, stripes), in the current skin's shades.
class FlexGridLook : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    GridColors colors; // of the current skin

    // Shared by data and headerData: row counts the header as 0, and source fetches a role from
    // the shown model. Background and foreground are decided here, so colours the model offers for
    // them are not asked for.
    QVariant look(int row, int role, const std::function<QVariant(int)> &source) const {
        const bool fixed = row == 0;
        switch (role) {
        case Qt::BackgroundRole: {
            const QColor back = ::shownBack(colors, houseBack(row));
            return back.isValid() ? QVariant(back) : QVariant();
        }
        case Qt::ForegroundRole: {
            const QColor fore =
                ::shownFore(colors, houseFore(row), ::shownBack(colors, houseBack(row)), fixed);
            return fore.isValid() ? QVariant(fore) : QVariant();
        }
        case Qt::ToolTipRole:
            return source(Qt::DisplayRole).toString();
        case Qt::AccessibleTextRole: {
            // Any valid answer wins, even an empty text; only a missing one falls back to the
            // displayed text. The grid's own cells differ: there an empty text falls back too.
            const QVariant given = source(Qt::AccessibleTextRole);
            return given.isValid() ? given : QVariant(source(Qt::DisplayRole).toString());
        }
        default:
            return source(role);
        }
    }

    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid())
            return {};
        return look(index.row() + 1, role, [&](int r) { return QIdentityProxyModel::data(index, r); });
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        // Header texts are centred whatever the model says, as StyleGrid does for the grid's own
        // header.
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return look(0, role, [&](int r) { return QIdentityProxyModel::headerData(section, orientation, r); });
    }

    void repaintAll() {
        if (rowCount() > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        if (columnCount() > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    }
};

FlexGrid::FlexGrid(QWidget *parent)
    : QWidget(parent), model_(new FlexGridModel(this)), view_(new QTableView(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setModel(model_);
    view_->verticalHeader()->hide();
    // 285 twips are 19 pixels at 96 dpi.
    view_->verticalHeader()->setDefaultSectionSize(Twips::toPx(285));
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Focus given to the grid goes to the view, so the arrow keys work at once.
    setFocusProxy(view_);
    // The first data row is reported as row 1. Clicks on the header do not arrive here, as the
    // view's clicked signal concerns cells only.
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT cellClicked(index.row() + 1, index.column()); });
    followSkin();
}

QEvent::Type FlexGrid::colorsChangedEvent() {
    // registerEventType hands out a new number at each call; the static keeps one for the whole
    // run, so sender and grids agree on it.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

namespace {

// The grid colours of a skin, or those of the application's palette.
GridColors colorsOf(const QStyle *style, const QWidget *grid) {
    FlexGrid::ColorsHintReturn skin;
    // Only an answer of exactly 1 means that skin.colors was filled in; with anything else the
    // palette is used.
    if (style && style->styleHint(FlexGrid::ColorsHint, nullptr, grid, &skin) == 1)
        return skin.colors;
    const QPalette palette = QGuiApplication::palette();
    QMap<QString, quint32> colors;
    const struct {
        const char *key;
        QPalette::ColorRole role;
    } roles[] = {{"Base", QPalette::Base},
                 {"Text", QPalette::Text},
                 {"AlternateBase", QPalette::AlternateBase},
                 {"Button", QPalette::Button},
                 {"ButtonText", QPalette::ButtonText},
                 {"Highlight", QPalette::Highlight},
                 {"HighlightedText", QPalette::HighlightedText}};
    for (const auto &r : roles)
        colors.insert(QString::fromLatin1(r.key), palette.color(r.role).rgb() & 0xFFFFFF);
    return GridColors::derive(colors);
}

} // namespace

// Can be called again to show another model through the same proxy. The grid's own cells are kept
// but no longer shown, and nothing here switches back to them.
void FlexGrid::showModel(QAbstractItemModel *model) {
    if (!look_)
        look_ = new FlexGridLook(this);
    // The proxy gets its colours before the view sees it, so the first painting is already in the
    // skin's shades.
    look_->colors = model_->colors;
    look_->setSourceModel(model);
    view_->setModel(look_);
}

void FlexGrid::followSkin() {
    const GridColors colors = colorsOf(style(), this);
    QPalette p = view_->palette();
    // Active and inactive are set alike, so the selected row looks the same when the focus is
    // elsewhere. The disabled group is left alone.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, QColor(QRgb(colors.selection)));
        p.setColor(group, QPalette::HighlightedText, QColor(QRgb(colors.selectionText)));
    }
    if (p != view_->palette())
        view_->setPalette(p);
    // Has to come before the early return below, which considers only the grid's own model.
    if (look_ && colors != look_->colors) {
        look_->colors = colors;
        look_->repaintAll();
    }
    if (colors == model_->colors)
        return;
    model_->colors = colors;
    model_->repaintAll();
}

bool FlexGrid::event(QEvent *event) {
    if (event->type() == colorsChangedEvent()) {
        followSkin();
        return true;
    }
    return QWidget::event(event);
}

void FlexGrid::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // followSkin changes the view's palette, not this widget's, so it does not bring this event
    // about again.
    if (event->type() == QEvent::PaletteChange)
        followSkin();
}

int FlexGrid::rows() const {
    if (look_)
        return look_->rowCount() + 1;
    return static_cast<int>(model_->cells.size());
}
void FlexGrid::setRows(int rows) {
    if (look_)
        return;
    // The count includes the header, so 1 leaves no data rows.
    model_->reshape(rows, model_->colCount);
}
int FlexGrid::cols() const {
    if (look_)
        return look_->columnCount();
    return model_->colCount;
}
void FlexGrid::setCols(int cols) {
    if (look_)
        return;
    model_->reshape(rows(), cols);
}

// A role of a shown model's cell, row 0 its header.
static QVariant shownData(const FlexGridLook *look, int row, int col, int role) {
    return row == 0 ? look->headerData(col, Qt::Horizontal, role)
                    : look->data(look->index(row - 1, col), role);
}

// For the grid's own cells, row and col must lie within rows() and cols(); they are not checked.
QString FlexGrid::textMatrix(int row, int col) const {
    if (look_)
        return shownData(look_, row, col, Qt::DisplayRole).toString();
    return model_->cells.at(row).at(col).text;
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text) {
    if (look_)
        return;
    model_->cells[row][col].text = text;
    model_->changed(row, col);
}

void FlexGrid::addItem(const QString &cells) {
    if (look_)
        return;
    const QStringList parts = cells.split(QLatin1Char('\t'));
    QVector<Cell> row(model_->colCount);
    // Missing texts leave cells empty and surplus ones are dropped: with three columns, two texts
    // leave the third cell blank and a fourth text is ignored. An empty string still adds a row.
    for (int c = 0; c < row.size() && c < parts.size(); ++c)
        row[c].text = parts.at(c);
    model_->appendRow(std::move(row));
}

// A hidden column reads as 0. Widths are held in whole pixels, so the value read may differ
// slightly from the one set.
int FlexGrid::colWidth(int col) const {
    return Twips::fromPx(view_->columnWidth(col));
}
void FlexGrid::setColWidth(int col, int twips) {
    // Zero or less hides the column; a later positive width shows it again.
    if (twips <= 0)
        view_->setColumnHidden(col, true);
    else {
        view_->setColumnHidden(col, false);
        view_->setColumnWidth(col, Twips::toPx(twips));
    }
}

QString FlexGrid::cellAccessibleText(int row, int col) const {
    if (look_)
        return shownData(look_, row, col, Qt::AccessibleTextRole).toString();
    // Gives only what was set, empty if nothing was; the fallback to the cell's text happens in
    // cellData.
    return model_->cells.at(row).at(col).accessibleText;
}
void FlexGrid::setCellAccessibleText(int row, int col, const QString &text) {
    if (look_)
        return;
    model_->cells[row][col].accessibleText = text;
    model_->changed(row, col);
}

// Returns the colour as written, not the shade the skin draws. A data cell without one gives an
// invalid colour, a header cell the fixed background.
QColor FlexGrid::cellBackColor(int row, int col) const {
    if (look_)
        return houseBack(row);
    const QColor c = model_->cells.at(row).at(col).back;
    return c.isValid() || row != 0 ? c : model_->fixedBack;
}
void FlexGrid::setCellBackColor(int row, int col, const QColor &color) {
    if (look_)
        return;
    model_->cells[row][col].back = color;
    model_->changed(row, col);
}
QColor FlexGrid::cellForeColor(int row, int col) const {
    if (look_)
        return houseFore(row);
    return model_->cells.at(row).at(col).fore;
}
void FlexGrid::setCellForeColor(int row, int col, const QColor &color) {
    if (look_)
        return;
    model_->cells[row][col].fore = color;
    model_->changed(row, col);
}
Qt::Alignment FlexGrid::cellAlignment(int row, int col) const {
    if (look_)
        return shownData(look_, row, col, Qt::TextAlignmentRole).value<Qt::Alignment>();
    return model_->cells.at(row).at(col).alignment;
}
void FlexGrid::setCellAlignment(int row, int col, Qt::Alignment alignment) {
    if (look_)
        return;
    model_->cells[row][col].alignment = alignment;
    model_->changed(row, col);
}

QColor FlexGrid::fixedBackColor() const {
    if (look_)
        return houseBack(0);
    return model_->fixedBack;
}
void FlexGrid::setFixedBackColor(const QColor &color) {
    if (look_)
        return;
    model_->fixedBack = color;
    if (model_->redraw)
        Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, qMax(0, cols() - 1));
}

bool FlexGrid::redraw() const {
    return model_->redraw;
}
// Calls do not nest: a single true ends any number of false calls. Turning redraw on resets the
// model, which clears the current cell.
void FlexGrid::setRedraw(bool on) {
    if (look_ || on == model_->redraw)
        return;
    model_->redraw = on;
    view_->setUpdatesEnabled(on);
    if (on)
        model_->resume();
}

bool FlexGrid::scrollTrack() const {
    // The vertical bar stands for both, as setScrollTrack sets them together.
    return view_->verticalScrollBar()->hasTracking();
}
void FlexGrid::setScrollTrack(bool on) {
    view_->verticalScrollBar()->setTracking(on);
    view_->horizontalScrollBar()->setTracking(on);
}

int FlexGrid::row() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() + 1 : 0;
}
// Gives 0 both for the first column and for no current cell; row() tells the two apart.
int FlexGrid::col() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.column() : 0;
}

void StyleGrid(FlexGrid *grid) {
    if (grid->showsModel()) { // the grid draws a model in this look by itself
        grid->setScrollTrack(true);
        return;
    }
    // Without this, each cell written below would send its own signal to the view. Redraw is on
    // afterwards, even if the caller had turned it off.
    grid->setRedraw(false);
    grid->setFixedBackColor(QColor(QRgb(GridColors::HouseFixed)));
    for (int c = 0; c < grid->cols(); ++c) {
        grid->setCellForeColor(0, c, QColor(0, 0, 0));
        grid->setCellAlignment(0, c, Qt::AlignCenter);
    }
    grid->setScrollTrack(true);
    // Only rows present now get stripes. Rows added later stay without a background until this is
    // called again.
    for (int r = FlexGrid::fixedRows(); r < grid->rows(); ++r) {
        const QColor back = QColor(QRgb(r % 2 == 1 ? GridColors::HouseOddRow : GridColors::HouseEvenRow));
        for (int c = 0; c < grid->cols(); ++c)
            grid->setCellBackColor(r, c, back);
    }
    grid->setRedraw(true);
}
