/*
 * Shows a table whose row 0 is the header, by putting a cell model behind a Qt table view. Callers
 * address grid rows; the model keeps them all in one list and subtracts the header row when it
 * talks to the view. A setter writes the cell and then has the model signal the change, unless
 * redraw is off, in which case one reset catches up later. Cells keep the colours the program
 * gave, and the skin's colours are worked out only when the view asks, so a change of skin needs a
 * repaint but no rewriting of cells.
 */
#include "foundation/FlexGrid.h"

#include "foundation/ThemeColors.h"
#include "foundation/Twips.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// An invalid back or fore means that no colour was given, and the drawing code then falls back on
// the header's colour, the skin or the view.
struct Cell {
    QString text;
    QColor back;
    QColor fore;
    QString accessibleText; // what a screen reader reads, when not the text
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};
} // namespace

// Rows of the grid including the header row; the view shows row 0 as its
// horizontal header and rows 1..n as its rows 0..n-1.
class FlexGridModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Starts as a single header row of two cells. There must be at least one row, and each row
    // must be colCount cells wide, because the lookups below index without checking.
    QVector<QVector<Cell>> cells{QVector<Cell>(2)};
    int colCount = 2;
    QColor fixedBack{Qt::lightGray};
    // While false, cell changes and added rows are not signalled to the view; resume() makes up
    // for it.
    bool redraw = true;
    GridColors colors; // of the current skin

    static QColor rgb(quint32 c) { return QColor(QRgb(c)); }

    // The background a cell is drawn with: the house colours that StyleGrid
    // writes become the skin's; other colours the program gives (a total
    // row) become a shade of them on a dark grid. Invalid: the view's own.
    QColor shownBack(const Cell &c, bool fixed) const {
        // Only header cells fall back on fixedBack; a plain cell without a colour stays invalid.
        const QColor stored = c.back.isValid() ? c.back : (fixed ? fixedBack : QColor());
        if (!stored.isValid())
            return {};
        // QColor::rgb() fills the alpha byte, so light grey arrives as 0xFFC0C0C0 and must be cut
        // to 0xC0C0C0 before it can be compared.
        const quint32 v = stored.rgb() & 0xFFFFFF;
        if (v == GridColors::HouseFixed)
            return rgb(colors.fixed);
        if (v == GridColors::HouseOddRow)
            return rgb(colors.oddRow);
        if (v == GridColors::HouseEvenRow)
            return rgb(colors.evenRow);
        if (GridColors::isDark(colors.oddRow) && !GridColors::isDark(v))
            return rgb(GridColors::mix(colors.oddRow, v, 0.3));
        return stored;
    }

    // The text colour on that background: the colour given when it reads
    // there, else the grid's own text colour, always readable.
    QColor shownFore(const Cell &c, bool fixed) const {
        // Contrast is judged against the background as drawn, not as stored, since the skin may
        // have replaced it.
        const QColor back = shownBack(c, fixed);
        if (!back.isValid())
            return c.fore;
        const quint32 ground = back.rgb() & 0xFFFFFF;
        if (c.fore.isValid() && GridColors::contrast(c.fore.rgb() & 0xFFFFFF, ground) >= 4.5)
            return c.fore;
        return rgb(GridColors::readableOn(ground, fixed ? colors.fixedText : colors.text));
    }

    int rowCount(const QModelIndex &parent = {}) const override {
        // Four stored rows give the view three. A valid parent has no children, as Qt expects of a
        // table.
        return parent.isValid() ? 0 : static_cast<int>(cells.size()) - 1;
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : colCount; }

    QVariant cellData(const Cell &c, int role, bool fixed) const {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return c.text;
        case Qt::AccessibleTextRole:
            return c.accessibleText.isEmpty() ? c.text : c.accessibleText;
        case Qt::BackgroundRole: {
            const QColor back = shownBack(c, fixed);
            // An empty QVariant leaves the colour to the view; an invalid QColor inside one would
            // not.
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
        return cellData(cells[index.row() + 1][index.column()], role, false);
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || section < 0 || section >= colCount)
            return {};
        return cellData(cells[0][section], role, true);
    }

    // The header has its own signal in Qt, so row 0 cannot go through dataChanged; grid row 3 is
    // reported as model row 2.
    void changed(int row, int col) {
        if (!redraw)
            return;
        if (row == 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
        else
            Q_EMIT dataChanged(index(row - 1, col), index(row - 1, col));
    }

    // Cells that remain keep their content and new ones are blank. At least the header row
    // survives: reshape(0, 3) leaves one row of three cells. The reset also clears the view's
    // current cell and selection, even when the size stays the same.
    void reshape(int rows, int cols) {
        beginResetModel();
        rows = qMax(rows, 1);
        cols = qMax(cols, 0);
        cells.resize(rows);
        for (auto &r : cells)
            r.resize(cols);
        colCount = cols;
        endResetModel();
    }

    void appendRow(QVector<Cell> row) {
        // Taken before the append, this is the new row's number in the view: with a header and two
        // rows it is 2, while the row lands in cells[3].
        const int at = rowCount();
        if (redraw)
            beginInsertRows({}, at, at);
        cells.append(std::move(row));
        if (redraw)
            endInsertRows();
    }

    // Rows appended while redraw was off were never announced, so only a full reset brings the
    // view's row count back in step. The current cell is lost with it.
    void resume() {
        beginResetModel();
        endResetModel();
    }

    void repaintAll() {
        if (!redraw)
            return;
        // With only a header there is no cell to name, and index(0, 0) would be invalid.
        if (rowCount() > 0 && colCount > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, colCount - 1));
        if (colCount > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, colCount - 1);
    }
};

FlexGrid::FlexGrid(QWidget *parent)
    : QWidget(parent), model_(new FlexGridModel(this)), view_(new QTableView(this)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setModel(model_);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(Twips::toPx(285));
    view_->horizontalHeader()->setHighlightSections(false);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusProxy(view_);
    // The view counts without the header, so its row 0 is reported as grid row 1.
    connect(view_, &QTableView::clicked, this,
            [this](const QModelIndex &index) { Q_EMIT cellClicked(index.row() + 1, index.column()); });
    connect(&ThemeColors::instance(), &ThemeColors::changed, this, &FlexGrid::followSkin);
    followSkin();
}

void FlexGrid::followSkin() {
    const GridColors colors = ThemeColors::instance().gridColors();
    QPalette p = view_->palette();
    // Both groups are set so that the selected row looks the same when the window is inactive.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Highlight, QColor(QRgb(colors.selection)));
        p.setColor(group, QPalette::HighlightedText, QColor(QRgb(colors.selectionText)));
    }
    if (p != view_->palette())
        view_->setPalette(p);
    if (colors == model_->colors)
        return;
    // The new colours must be in place before the repaint, which reads them. If redraw is off, the
    // repaint is skipped and the later reset shows them.
    model_->colors = colors;
    model_->repaintAll();
}

void FlexGrid::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followSkin();
}

int FlexGrid::rows() const {
    return static_cast<int>(model_->cells.size());
}
void FlexGrid::setRows(int rows) {
    model_->reshape(rows, model_->colCount);
}
int FlexGrid::cols() const {
    return model_->colCount;
}
void FlexGrid::setCols(int cols) {
    model_->reshape(rows(), cols);
}

// The row and column must exist; row 0 reads a header text.
QString FlexGrid::textMatrix(int row, int col) const {
    return model_->cells.at(row).at(col).text;
}

void FlexGrid::setTextMatrix(int row, int col, const QString &text) {
    model_->cells[row][col].text = text;
    model_->changed(row, col);
}

// Tabs separate the cells. In a grid of three columns "a\tb" fills two and leaves the third blank,
// while parts beyond the last column are dropped.
void FlexGrid::addItem(const QString &cells) {
    const QStringList parts = cells.split(QLatin1Char('\t'));
    QVector<Cell> row(model_->colCount);
    for (int c = 0; c < row.size() && c < parts.size(); ++c)
        row[c].text = parts.at(c);
    model_->appendRow(std::move(row));
}

int FlexGrid::colWidth(int col) const {
    return Twips::fromPx(view_->columnWidth(col));
}
void FlexGrid::setColWidth(int col, int twips) {
    // A width of zero or less hides the column; a positive one shows it again.
    if (twips <= 0)
        view_->setColumnHidden(col, true);
    else {
        view_->setColumnHidden(col, false);
        view_->setColumnWidth(col, Twips::toPx(twips));
    }
}

QString FlexGrid::cellAccessibleText(int row, int col) const {
    return model_->cells.at(row).at(col).accessibleText;
}
void FlexGrid::setCellAccessibleText(int row, int col, const QString &text) {
    model_->cells[row][col].accessibleText = text;
    model_->changed(row, col);
}

QColor FlexGrid::cellBackColor(int row, int col) const {
    const QColor c = model_->cells.at(row).at(col).back;
    // Gives the colour as stored, not as the skin draws it. A header cell without its own colour
    // reports the fixed colour, any other such cell an invalid one.
    return c.isValid() || row != 0 ? c : model_->fixedBack;
}
void FlexGrid::setCellBackColor(int row, int col, const QColor &color) {
    model_->cells[row][col].back = color;
    model_->changed(row, col);
}
QColor FlexGrid::cellForeColor(int row, int col) const {
    return model_->cells.at(row).at(col).fore;
}
void FlexGrid::setCellForeColor(int row, int col, const QColor &color) {
    model_->cells[row][col].fore = color;
    model_->changed(row, col);
}
Qt::Alignment FlexGrid::cellAlignment(int row, int col) const {
    return model_->cells.at(row).at(col).alignment;
}
void FlexGrid::setCellAlignment(int row, int col, Qt::Alignment alignment) {
    model_->cells[row][col].alignment = alignment;
    model_->changed(row, col);
}

QColor FlexGrid::fixedBackColor() const {
    return model_->fixedBack;
}
void FlexGrid::setFixedBackColor(const QColor &color) {
    model_->fixedBack = color;
    if (model_->redraw)
        Q_EMIT model_->headerDataChanged(Qt::Horizontal, 0, qMax(0, cols() - 1));
}

bool FlexGrid::redraw() const {
    return model_->redraw;
}
// Calls do not nest: one setRedraw(true) ends the pause however often it was switched off.
// Repeating the present state returns early and so spares the view a reset.
void FlexGrid::setRedraw(bool on) {
    if (on == model_->redraw)
        return;
    model_->redraw = on;
    view_->setUpdatesEnabled(on);
    if (on)
        model_->resume();
}

bool FlexGrid::scrollTrack() const {
    return view_->verticalScrollBar()->hasTracking();
}
void FlexGrid::setScrollTrack(bool on) {
    view_->verticalScrollBar()->setTracking(on);
    view_->horizontalScrollBar()->setTracking(on);
}

int FlexGrid::row() const {
    const QModelIndex i = view_->currentIndex();
    // Without a current cell the result is 0, the header's number, so callers can take 0 as "no
    // row chosen".
    return i.isValid() ? i.row() + 1 : 0;
}
int FlexGrid::col() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.column() : 0;
}

// Ends with redraw on even if the caller had switched it off, and the reset this causes drops the
// current cell. Rows added afterwards have no background until the grid is styled again.
void StyleGrid(FlexGrid *grid) {
    grid->setRedraw(false);
    grid->setFixedBackColor(QColor(QRgb(GridColors::HouseFixed)));
    for (int c = 0; c < grid->cols(); ++c) {
        grid->setCellForeColor(0, c, QColor(0, 0, 0));
        grid->setCellAlignment(0, c, Qt::AlignCenter);
    }
    grid->setScrollTrack(true);
    for (int r = FlexGrid::fixedRows(); r < grid->rows(); ++r) {
        // These colours are markers that shownBack exchanges for the skin's. Row 1 gets the odd
        // colour, row 2 the even one.
        const QColor back = QColor(QRgb(r % 2 == 1 ? GridColors::HouseOddRow : GridColors::HouseEvenRow));
        for (int c = 0; c < grid->cols(); ++c)
            grid->setCellBackColor(r, c, back);
    }
    grid->setRedraw(true);
}
