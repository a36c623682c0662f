/*
 * Builds a modal dialog with one grid for a ticket's corrections and one for its prints, and can
 * hand both to the report viewer. The constructor lays out empty grids; load() reads the two lists
 * from the database, keeps them as rows and fills the grids and the summary line, so it has to
 * succeed before there is anything to show or print. printReport() works from the kept rows and
 * does not read the history again. A DbError caught in either step is told to the user in a
 * message box.
 */
#include "tickets/gui/TicketHistoryWindow.h"

#include "reports/ReportStore.h"
#include "reports/gui/ReportViewer.h"
#include "store/DataStore.h"
#include "store/ProgramStore.h"
#include "widgets/FlexGrid.h"
#include "widgets/MsgBox.h"
#include "widgets/Twips.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString title = QStringLiteral("送货单历史");

// A grid with its header cells and column widths in twips.
FlexGrid *makeGrid(QWidget *parent, const QString &name, const QString &caption,
                   const QList<std::pair<QString, int>> &columns) {
    // The parent owns the grid, so the window keeps plain pointers and deletes nothing itself.
    auto *grid = new FlexGrid(parent);
    grid->setObjectName(name);
    grid->setAccessibleName(caption);
    StyleGrid(grid);
    grid->setCols(columns.size());
    // The single row is the header; fill() relies on it being row 0.
    grid->setRows(1);
    for (int c = 0; c < columns.size(); ++c) {
        grid->setTextMatrix(0, c, columns[c].first);
        grid->setColWidth(c, columns[c].second);
    }
    return grid;
}

// Cutting the grid back to one row drops the rows of an earlier load and keeps the header. Each
// record then goes in as one tab-separated line, so its cells must stand in the column order given
// to makeGrid().
void fill(FlexGrid *grid, const QList<QStringList> &rows) {
    grid->setRedraw(false);
    grid->setRows(1);
    for (const QStringList &cells : rows)
        grid->addItem(cells.join(QLatin1Char('\t')));
    grid->setRedraw(true);
}

} // namespace

// The store is kept by reference and has to outlive the window. Nothing is read here, so the
// caller has to run load() to get any rows.
TicketHistoryWindow::TicketHistoryWindow(ProgramStore &store, const QString &number, QWidget *parent)
    : QDialog(parent), store_(store), number_(number) {
    setObjectName(QStringLiteral("frmHist"));
    setWindowTitle(QStringLiteral("%1 %2").arg(title, number));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(true);
    setFont(Twips::font(QStringLiteral("宋体"), 10.5));
    auto *layout = new QVBoxLayout(this);

    summaryLabel_ = new QLabel(this);
    summaryLabel_->setObjectName(QStringLiteral("lblTicket"));
    layout->addWidget(summaryLabel_);

    auto *versionsLabel = new QLabel(QStringLiteral("修改记录（最新的在前）"), this);
    versionsLabel->setObjectName(QStringLiteral("lblVersions"));
    layout->addWidget(versionsLabel);
    versionsGrid_ = makeGrid(this, QStringLiteral("grdVersions"), QStringLiteral("修改记录"),
                             {{QStringLiteral("类别"), 700},
                              {QStringLiteral("时间"), 2100},
                              {QStringLiteral("操作人"), 1100},
                              {QStringLiteral("修改项目"), 2000},
                              {QStringLiteral("原内容"), 2600},
                              {QStringLiteral("新内容"), 2600}});
    layout->addWidget(versionsGrid_, 3);

    auto *printsLabel = new QLabel(QStringLiteral("打印记录（最新的在前）"), this);
    printsLabel->setObjectName(QStringLiteral("lblPrints"));
    layout->addWidget(printsLabel);
    // These widths add up to 16300 twips, well over the 11000 the window opens at, so the last
    // columns start out of view.
    printsGrid_ = makeGrid(this, QStringLiteral("grdPrints"), QStringLiteral("打印记录"),
                           {{QStringLiteral("时间"), 2100},
                            {QStringLiteral("操作人"), 1100},
                            {QStringLiteral("打印机"), 2800},
                            {QStringLiteral("第几次打印"), 1400},
                            {QStringLiteral("打印的内容"), 3700},
                            {QStringLiteral("二维码内容"), 5200}});
    layout->addWidget(printsGrid_, 2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    printButton_ = new QPushButton(QStringLiteral("打印"), this);
    printButton_->setObjectName(QStringLiteral("cmdPrint"));
    printButton_->setAccessibleName(printButton_->text());
    closeButton_ = new QPushButton(QStringLiteral("关闭"), this);
    closeButton_->setObjectName(QStringLiteral("cmdClose"));
    closeButton_->setAccessibleName(closeButton_->text());
    buttons->addWidget(printButton_);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(printButton_, &QPushButton::clicked, this, &TicketHistoryWindow::printReport);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
    resize(Twips::size(11000, 7200));
}

// Both lists are read before any member changes, so a DbError from either read leaves the kept
// rows, the summary and the grids as they were.
bool TicketHistoryWindow::load() {
    const TicketHistory history(store_.data());
    try {
        const QList<TicketHistory::Version> versions = history.versions(number_);
        const QList<TicketHistory::Print> prints = history.prints(number_);
        versionRows_ = TicketHistory::VersionRows(versions);
        // The print rows are worked out with the help of the versions, which is why both lists are
        // needed at this point.
        printRows_ = TicketHistory::PrintRows(prints, versions);
        // One version is the ticket itself and not a correction: three versions are told as 2
        // corrections. The lower bound keeps a ticket without versions at 0 instead of -1.
        summaryLabel_->setText(QStringLiteral("送货单 %1：修改 %2 次，打印 %3 次")
                                   .arg(number_)
                                   .arg(qMax<qsizetype>(0, versions.size() - 1))
                                   .arg(prints.size()));
    } catch (const DbError &e) {
        // The box belongs to the parent widget, so it does not depend on this window being on
        // screen when the load fails.
        MsgBox::warning(parentWidget(),
                        QStringLiteral("无法读取送货单 %1 的历史：\n").arg(number_) + e.description(), title);
        return false;
    }
    QList<QStringList> versionCells, printCells;
    for (const TicketHistory::Row &r : std::as_const(versionRows_))
        versionCells << QStringList{r.kind, r.at, r.who, r.item, r.before, r.after};
    // Prints share the row type of the versions but use its fields differently: after goes under
    // the printer, item under which print it was, before under what was printed. Changing a
    // field's use means changing this order too.
    for (const TicketHistory::Row &r : std::as_const(printRows_))
        printCells << QStringList{r.at, r.who, r.after, r.item, r.before, r.code};
    fill(versionsGrid_, versionCells);
    fill(printsGrid_, printCells);
    return true;
}

// Puts both lists into one report table, the versions first and the prints after them. The ticket
// number in front of each row fills the Ticket column, and cells() has to supply the other six in
// the order named below.
void TicketHistoryWindow::printReport() {
    QList<QStringList> rows;
    for (const QList<TicketHistory::Row> *part : {&versionRows_, &printRows_})
        for (const TicketHistory::Row &r : *part)
            rows << (QStringList{number_} + r.cells());
    try {
        ReportStore::CopyRows(store_.reports(), QStringLiteral("TicketHist"),
                              {QStringLiteral("Ticket"), QStringLiteral("Kind"), QStringLiteral("At"),
                               QStringLiteral("Who"), QStringLiteral("Item"), QStringLiteral("Before"),
                               QStringLiteral("After")},
                              rows);
    } catch (const DbError &e) {
        // On a failed copy the window stays open and no viewer appears, so the user can try again.
        MsgBox::warning(this, e.description(), title);
        return;
    }
    // The viewer is a window of its own: this one makes way for it.
    accept();
    // accept() hides the dialog but does not destroy it on the spot, so store_ can still be used
    // here.
    ReportViewer::ShowReport(store_, QStringLiteral("TicketHist"));
}
