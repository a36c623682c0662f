/*
 * Draws the open orders of a DispatchBoard as a coloured grid with two lines of text and a toolbar
 * over it, and sends clicks, row choices and double clicks back to the board. The board announces
 * changed, and refresh() then copies its lines and button states; the grid is filled again just
 * when the board's shownNumber() differs from the one kept in shown_. Rows are counted from 1
 * towards the board, with 0 for no row, while the view's model counts from 0. The rows are first
 * loaded in firstShown(), after the constructor has made all connections.
 */
#include "orders/gui/DispatchBoardWindow.h"

#include "orders/DispatchBoard.h"
#include "orders/gui/BoardSettingsDialog.h"
#include "widgets/FlexGrid.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"
#include "widgets/WindowToolbar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QToolBar>

namespace {

// Places in twips.
constexpr int storeTop = 600; // below the toolbar
// Each place builds on the one above: 600 + 330 = 930 here and 930 + 360 = 1290 for the grid, so a
// change of storeTop moves all three.
constexpr int infoTop = storeTop + 330;
constexpr int gridTop = infoTop + 360;

// The grid's columns in twips, as DispatchBoard::Headers() names them.
constexpr int columnWidths[] = {1100, 800, 1200, 2200, 2200, 1800, 1100, 1000, 1400, 1000, 700, 1000, 1000};
// fillGrid() takes a width for each header by its index, so a new column needs a width here too or
// the build stops.
static_assert(std::size(columnWidths) == DispatchBoard::ColumnCount);

// A row's colour says what its mark says in words (提醒), never alone.
QColor markColour(DispatchBoard::Marks marks) {
    // The first mark that fits wins: a row both Late and LastTruck turns red, not yellow.
    if (marks.testFlag(DispatchBoard::Mark::Late))
        return QColor(255, 199, 199);
    if (marks.testFlag(DispatchBoard::Mark::LastTruck))
        return QColor(255, 236, 160);
    if (marks.testFlag(DispatchBoard::Mark::PlanMet))
        return QColor(214, 230, 214);
    // A default QColor is invalid, which fillGrid() reads as no colour for this row.
    return {};
}

} // namespace

DispatchBoardWindow::DispatchBoardWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), board_(new DispatchBoard(store, user, this)) {
    setObjectName(QStringLiteral("frmBoard"));
    setWindowTitle(DispatchBoard::Caption());
    setWindowIcon(Icons::function(DispatchBoard::Caption()));
    setFont(Twips::font(QStringLiteral("宋体"), 9));
    buildToolbar();

    lblStore = new QLabel(this);
    lblStore->setObjectName(QStringLiteral("lblStore"));
    QFont storeFont = Twips::font(QStringLiteral("宋体"), 10.5);
    storeFont.setBold(true);
    lblStore->setFont(storeFont);
    lblStore->setGeometry(Twips::rect(120, storeTop, 14000, 300));
    // A line of text, in words: a screen reader hears it when it changes.
    lblStore->setStyleSheet(QStringLiteral("color: #a00000;"));
    // Hidden until refresh() finds a store line to show.
    lblStore->hide();

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(Twips::font(QStringLiteral("宋体"), 10.5));
    lblInfo->setGeometry(Twips::rect(120, infoTop, 14000, 300));

    grdBoard = new FlexGrid(this);
    grdBoard->setObjectName(QStringLiteral("grdBoard"));
    grdBoard->setAccessibleName(QStringLiteral("未结束的任务单"));
    grdBoard->move(0, Twips::toPx(gridTop));
    // Model row 0 is the board's row 1; an invalid index, when nothing is current, becomes 0.
    connect(grdBoard->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                board_->setCurrentRow(current.isValid() ? current.row() + 1 : 0);
            });
    // A screen reader chooses a row by selecting a cell.
    connect(grdBoard->view()->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList chosen = grdBoard->view()->selectionModel()->selectedIndexes();
        // An emptied selection tells the board nothing, so the last chosen row stands.
        if (!chosen.isEmpty())
            board_->setCurrentRow(chosen.first().row() + 1);
    });
    // A double click, or Enter on a row chosen with the keys.
    connect(grdBoard->view(), &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { board_->StartTicket(index.row() + 1); });

    // The presenter and the connections are in place before firstShown() loads, so a message or a
    // change from that load has somewhere to go.
    board_->setPresenter(MsgBox::presenterFor(this));
    connect(board_, &DispatchBoard::changed, this, &DispatchBoardWindow::refresh);
    connect(board_, &DispatchBoard::settingsRequested, this, &DispatchBoardWindow::showSettings);
    connect(board_, &DispatchBoard::closeRequested, this, &DispatchBoardWindow::closeWindow);
    // The direct call sets up the headers and notes shown_, whatever number the board starts with;
    // refresh() then fills again just if that number has moved on.
    fillGrid();
    refresh();
    resize(Twips::size(15000, 8000));
}

void DispatchBoardWindow::buildToolbar() {
    using namespace WindowToolbar;
    // The second text of a button is its key: it goes to ToolbarClick() and finds the action again
    // in buttons_.
    const Built built = build(
        this,
        {button(QStringLiteral("刷新"), QStringLiteral("srch"), QStringLiteral("sx")),
         button(QStringLiteral("送货单"), QStringLiteral("ticket"), QStringLiteral("xz")), separator(),
         button(QStringLiteral("设置"), QStringLiteral("set"), QStringLiteral("sz")), separator(),
         button(QStringLiteral("离开"), QStringLiteral("out"), QStringLiteral("tc")), separator(), help()},
        [this](const QString &key) { board_->ToolbarClick(key); });
    Toolbar = built.bar;
    buttons_ = built.actions;
    addShortcuts(this, built, {{QStringLiteral("srch"), QKeySequence(Qt::Key_F5)}});
}

void DispatchBoardWindow::refresh() {
    const QString storeLine = board_->StoreLine();
    lblStore->setText(storeLine);
    lblStore->setVisible(!storeLine.isEmpty());
    lblInfo->setText(board_->Description());
    // Each key the board lists needs a button in buildToolbar(), as value() gives null for an
    // unknown key.
    for (const QString &key : DispatchBoard::ToolbarKeys())
        buttons_.value(key)->setEnabled(board_->isEnabled(key));
    // A change of the store line or the buttons alone leaves the grid as it is.
    if (shown_ != board_->shownNumber())
        fillGrid();
}

// Rebuilds the whole grid from the board, then puts the cursor back on the chosen row and column.
void DispatchBoardWindow::fillGrid() {
    shown_ = board_->shownNumber();
    const QStringList &headers = DispatchBoard::Headers();
    const QList<QStringList> rows = board_->Rows();
    QTableView *view = grdBoard->view();
    // The chosen order stays chosen when the rows are read anew (the board kept it).
    const int current = board_->currentRow();
    // Read before the rows are dropped, since the current index is lost with them.
    const int column = view->currentIndex().isValid() ? view->currentIndex().column() : 0;
    // Dropping the rows moves the current index. Without the blocker that would reach
    // setCurrentRow() and overwrite the choice the board kept; it holds to the end of the method,
    // so putting the cursor back is not reported either.
    const QSignalBlocker quiet(view->selectionModel());
    grdBoard->setRedraw(false);
    grdBoard->setRows(1);
    grdBoard->setCols(static_cast<int>(headers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        grdBoard->setTextMatrix(0, c, headers[c]);
        grdBoard->setCellAlignment(0, c, Qt::AlignCenter);
        grdBoard->setColWidth(c, columnWidths[c]);
    }
    // One more than the orders, for the header in grid row 0: 12 orders make 13 rows.
    grdBoard->setRows(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        // Both bounds count: a short row leaves its last cells unset, a long one is cut at the
        // headers.
        for (int c = 0; c < rows[r].size() && c < headers.size(); ++c) {
            grdBoard->setTextMatrix(r + 1, c, rows[r][c]);
            // The test is a range, so the columns from PlannedColumn to TrucksColumn must stay
            // side by side and hold numbers.
            if (c >= DispatchBoard::PlannedColumn && c <= DispatchBoard::TrucksColumn)
                grdBoard->setCellAlignment(r + 1, c, Qt::AlignRight | Qt::AlignVCenter);
            if (c == DispatchBoard::MinutesColumn)
                grdBoard->setCellAlignment(r + 1, c, Qt::AlignRight | Qt::AlignVCenter);
        }
        // RowName() counts orders from 0, unlike setCurrentRow() and StartTicket().
        grdBoard->setCellAccessibleText(r + 1, DispatchBoard::NumberColumn, board_->RowName(r));
    }
    StyleGrid(grdBoard);
    for (int r = 0; r < rows.size(); ++r) {
        // The texts come from Rows() and the marks from rows(); r indexes both, so the two must
        // keep the same order and length.
        const QColor colour = markColour(board_->rows().at(r).marks);
        if (!colour.isValid())
            continue;
        for (int c = 0; c < headers.size(); ++c)
            grdBoard->setCellBackColor(r + 1, c, colour);
    }
    grdBoard->setRedraw(true);
    // Row 3 of the board is model row 2. With no chosen row, or one past the end of a shorter
    // list, the cursor is not put back.
    if (current > 0 && current <= rows.size())
        view->setCurrentIndex(view->model()->index(current - 1, column));
}

void DispatchBoardWindow::showSettings() {
    // The dialog runs modally and saves through the board itself, so its result is not needed
    // here.
    BoardSettingsDialog dialog(board_, this);
    dialog.exec();
}

void DispatchBoardWindow::firstShown() {
    // On the screen before the rows are read, so that a refusal stands over the window.
    board_->Load();
}

void DispatchBoardWindow::fitToSize() {
    Toolbar->resize(width(), Toolbar->height());
    // 240 twips are the left margin of 120 and the same again on the right; qMax keeps a narrow
    // window from giving a negative width.
    lblStore->resize(qMax(0, width() - Twips::toPx(240)), lblStore->height());
    lblInfo->resize(qMax(0, width() - Twips::toPx(240)), lblInfo->height());
    grdBoard->resize(width(), qMax(0, height() - grdBoard->y()));
}
