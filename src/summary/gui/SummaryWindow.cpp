/*
 * Lays out the summary window and ties its widgets to a SummaryForm, which holds the data and
 * decides what is allowed. Choices in the date boxes, the grouping list and the grid go to the
 * form at once; the toolbar sends it keys. The form answers with changed(), and refresh() then
 * copies its state back into the widgets, refilling the grid only for a new summary number. The
 * widgets must exist before form_->load(), because load() emits changed() and refresh() uses them.
 */
#include "summary/gui/SummaryWindow.h"

#include "reports/gui/ReportViewer.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"
#include "widgets/FixedDialog.h"
#include "widgets/FlexGrid.h"
#include "widgets/Icons.h"
#include "widgets/MsgBox.h"
#include "widgets/Seams.h"
#include "widgets/Twips.h"
#include "widgets/TypedDateEdit.h"
#include "widgets/WindowToolbar.h"
#include "widgets/WorkingWindow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableView>
#include <QToolBar>

using DeliverySummary::Grouping;

namespace {

constexpr int frameTop = 600; // twips, below the toolbar
constexpr int frameHeight = 600;
constexpr int infoTop = frameTop + frameHeight + 90;
constexpr int gridTop = infoTop + 390;

// Column widths in twips: dates, months and order numbers narrow, names
// wide; by order, the many columns closer.
int columnWidth(Grouping grouping, int column, int keys) {
    if (grouping == Grouping::Order)
        return column == 0 ? 1300 : column < keys ? 1500 : 1000;
    if (column >= keys)
        return 1500;
    return grouping == Grouping::Day || grouping == Grouping::Month ? 1900 : 3600;
}

} // namespace

// The form is a child of the window and goes with it; store is also captured by the report handler
// below, so it must outlive the window.
SummaryWindow::SummaryWindow(ProgramStore &store, const UserSession &user, QWidget *parent)
    : WorkingWindow(parent), form_(new SummaryForm(store, user, this)) {
    setObjectName(QStringLiteral("frmOutSum"));
    setWindowTitle(SummaryForm::caption());
    setWindowIcon(Icons::function(SummaryForm::caption()));
    setFont(Twips::font(QStringLiteral("宋体"), 9));
    buildToolbar();
    buildChoices();

    infoLabel_ = new QLabel(this);
    infoLabel_->setObjectName(QStringLiteral("lblInfo"));
    infoLabel_->setFont(Twips::font(QStringLiteral("宋体"), 10.5));
    infoLabel_->setGeometry(Twips::rect(120, infoTop, 12000, 300));

    summaryGrid_ = new FlexGrid(this);
    summaryGrid_->setObjectName(QStringLiteral("grdSum"));
    summaryGrid_->setAccessibleName(SummaryForm::caption());
    summaryGrid_->move(0, Twips::toPx(gridTop));
    // The handler hangs on the selection model the grid has at this moment; a model set on the
    // view later would bring another one.
    connect(summaryGrid_->view()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // Model rows leave out the caption row: model row 0 is grid row 1, the first
                // group, and 0 is left to mean no row.
                form_->setCurrentRow(current.isValid() ? current.row() + 1 : 0);
            });
    // A double click, or Enter on a row chosen with the keys.
    connect(summaryGrid_->view(), &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        // Third of the number columns, after tickets and volume: with one key column it is column
        // 3. Opening a cell there lists just the uncounted tickets.
        const int uncountedColumn = form_->keyColumns() + 2;
        form_->openTickets(index.row() + 1, index.column() == uncountedColumn);
    });

    form_->setPresenter([show = MsgBox::presenterFor(this), this](const MsgBox::Shown &m) {
        // The override cursor goes before a message appears, or it would stay over the message
        // box.
        endBusy();
        return show(m);
    });
    form_->setTicketViewer([this](TicketCursor found) { showTickets(std::move(found)); });
    connect(form_, &SummaryForm::changed, this, &SummaryWindow::refresh);
    connect(form_, &SummaryForm::exportRequested, this, &SummaryWindow::chooseExportFile);
    connect(form_, &SummaryForm::reportRequested, this,
            [&store](const QString &reportId) { ReportViewer::ShowReport(store, reportId); });
    connect(form_, &SummaryForm::closeRequested, this, &SummaryWindow::closeWindow);
    form_->load();
    resize(Twips::size(12500, 7000));
}

void SummaryWindow::buildToolbar() {
    using namespace WindowToolbar;
    const Built built = build(
        this,
        {button(QStringLiteral("汇总"), QStringLiteral("srch"), QStringLiteral("yl")), separator(),
         button(QStringLiteral("查看单据"), QStringLiteral("tickets"), QStringLiteral("xg")),
         button(QStringLiteral("未计单据"), QStringLiteral("uncounted"), QStringLiteral("sh")), separator(),
         button(QStringLiteral("导出CSV"), QStringLiteral("csv"), QStringLiteral("dc")),
         button(QStringLiteral("导出Excel"), QStringLiteral("xlsx"), QStringLiteral("xls")),
         button(QStringLiteral("打印"), QStringLiteral("print"), QStringLiteral("dy")), separator(),
         button(QStringLiteral("离开"), QStringLiteral("out"), QStringLiteral("tc")), separator(), help()},
        [this](const QString &key) {
            // A date still being typed counts; a refused one stops the click.
            for (QDateEdit *box : dateRange_)
                if (!static_cast<TypedDateEdit *>(box)->commitTyped())
                    return;
            // Reached when both boxes have accepted their text, so the form works with the dates
            // the user sees.
            form_->clickToolbar(key);
        });
    toolbar_ = built.bar;
    buttons_ = built.actions;
}

void SummaryWindow::buildChoices() {
    choicesFrame_ = new QFrame(this);
    choicesFrame_->setObjectName(QStringLiteral("fraTop"));
    choicesFrame_->setFrameShape(QFrame::Box);
    choicesFrame_->setFrameShadow(QFrame::Sunken);
    choicesFrame_->setGeometry(Twips::rect(20, frameTop, 12000, frameHeight));
    const QFont fieldFont = Twips::font(QStringLiteral("宋体"), 10.5);

    const auto label = [&](const QString &name, const QString &caption, const FixedDialog::Place &place) {
        QLabel *l = FixedDialog::addLabel(choicesFrame_, name, caption, place);
        l->setFont(fieldFont);
        return l;
    };
    // Index 0 is the start date and 1 the end date, as refresh() reads them. The toolbar handler
    // casts the boxes back to TypedDateEdit, so no other class may be stored here.
    const auto dateBox = [&](int i, const QString &name, int left) {
        dateRange_[i] = new TypedDateEdit(choicesFrame_, [this, name](const QString &typed) {
            MsgBox::warning(this,
                            QStringLiteral("%1“%2”不是日期，请按年月日输入，如 20261205 或 2026-12-05。")
                                .arg(name, typed),
                            SummaryForm::caption());
        });
        dateRange_[i]->setObjectName(QStringLiteral("dt(%1)").arg(i));
        dateRange_[i]->setFont(fieldFont);
        dateRange_[i]->setGeometry(Twips::rect(left, 120, 1700, 360));
        dateRange_[i]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        dateRange_[i]->setCalendarPopup(true);
        dateRange_[i]->setMinimumDate(QDate(1601, 1, 1));
        dateRange_[i]->setMaximumDate(QDate(9999, 12, 31));
        dateRange_[i]->setAccessibleName(name);
    };

    QLabel *dateLabel = label(QStringLiteral("lbl(0)"), QStringLiteral("生产日期"), {120, 120, 1000, 360});
    dateBox(0, QStringLiteral("起始日期"), 1140);
    dateLabel->setBuddy(dateRange_[0]);
    label(QStringLiteral("lbl(1)"), QStringLiteral("至"), {2940, 120, 300, 360})
        ->setAlignment(Qt::AlignCenter);
    dateBox(1, QStringLiteral("终止日期"), 3240);

    QLabel *groupLabel = label(QStringLiteral("lbl(2)"), QStringLiteral("汇总方式"), {5220, 120, 1000, 360});
    groupingBox_ = new QComboBox(choicesFrame_);
    groupingBox_->setObjectName(QStringLiteral("cmbGroup"));
    groupingBox_->setFont(fieldFont);
    groupingBox_->setGeometry(Twips::rect(6240, 120, 3000, 360));
    // The enum value travels as item data, so the list's order is free: refresh() finds the entry
    // by it and the handler below casts it back.
    for (Grouping g : DeliverySummary::Groupings())
        groupingBox_->addItem(DeliverySummary::GroupingName(g), static_cast<int>(g));
    FixedDialog::nameByLabel(groupingBox_, groupLabel);

    connect(dateRange_[0], &QDateEdit::dateChanged, this, [this](const QDate &d) { form_->setFromDate(d); });
    connect(dateRange_[1], &QDateEdit::dateChanged, this, [this](const QDate &d) { form_->setToDate(d); });
    // Connected after the list is filled, since adding the first item already changes the current
    // index. The form's setters emit nothing, so no loop arises.
    connect(groupingBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            form_->setGrouping(static_cast<Grouping>(groupingBox_->itemData(index).toInt()));
    });
}

void SummaryWindow::refresh() {
    for (int i = 0; i < 2; ++i) {
        const QDate date = i == 0 ? form_->fromDate() : form_->toDate();
        // Set only when different and with signals blocked, so the form's own value is not sent
        // back to it as a user's choice.
        if (date.isValid() && dateRange_[i]->date() != date) {
            const QSignalBlocker quiet(dateRange_[i]);
            dateRange_[i]->setDate(date);
        }
    }
    const int index = groupingBox_->findData(static_cast<int>(form_->grouping()));
    if (index != groupingBox_->currentIndex()) {
        const QSignalBlocker quiet(groupingBox_);
        groupingBox_->setCurrentIndex(index);
    }
    infoLabel_->setText(form_->description());
    // say() emits changed() with each message; the number check keeps such a refresh from
    // rebuilding the grid and losing the chosen row.
    if (shownSummary_ != form_->summaryNumber())
        fillGrid();
    for (const QString &key : SummaryForm::toolbarKeys())
        buttons_.value(key)->setEnabled(form_->isEnabled(key));
}

void SummaryWindow::fillGrid() {
    // Noted before filling, so a refresh() arriving meanwhile does not start a second fill.
    shownSummary_ = form_->summaryNumber();
    const QStringList headers = form_->headers();
    const QList<QStringList> rows = form_->rows();
    const int keys = form_->keyColumns();
    // The same pick as in headers(), so the widths fit the columns; summary() may be called only
    // when there is one.
    const Grouping grouping = form_->hasSummary() ? form_->summary().grouping : form_->grouping();
    summaryGrid_->setRedraw(false);
    // Old rows are cut off before the column count changes; by order, for instance, there are
    // eleven columns.
    summaryGrid_->setRows(1);
    summaryGrid_->setCols(static_cast<int>(headers.size()));
    for (int c = 0; c < headers.size(); ++c) {
        summaryGrid_->setTextMatrix(0, c, headers[c]);
        summaryGrid_->setColWidth(c, columnWidth(grouping, c, keys));
    }
    summaryGrid_->setRows(static_cast<int>(rows.size()) + 1);
    for (int r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < rows[r].size() && c < headers.size(); ++c) {
            summaryGrid_->setTextMatrix(r + 1, c, rows[r][c]);
            summaryGrid_->setCellAlignment(r + 1, c,
                                           c < keys ? (Qt::AlignLeft | Qt::AlignVCenter)
                                                    : (Qt::AlignRight | Qt::AlignVCenter));
        }
    }
    // The general style goes on first so that the total row's colour is laid over it.
    StyleGrid(summaryGrid_);
    if (!rows.isEmpty()) {
        // The total row stands apart from the groups.
        for (int c = 0; c < headers.size(); ++c)
            summaryGrid_->setCellBackColor(static_cast<int>(rows.size()), c, QColor(255, 236, 179));
        // Row 0 holds the captions, so rows.size() is the index of the last row: three groups and
        // the total make it row 4.
        summaryGrid_->setCellAccessibleText(static_cast<int>(rows.size()), 0, QStringLiteral("合计"));
    }
    summaryGrid_->setRedraw(true);
}

void SummaryWindow::showTickets(TicketCursor found) {
    // The callback may be unset or may fail to give a window; both end in the warning.
    TicketWindow *tickets = openTicketWindow_ ? openTicketWindow_() : nullptr;
    if (!tickets) {
        MsgBox::warning(this, QStringLiteral("无法打开“打印送货单”窗口。"), SummaryForm::caption());
        return;
    }
    tickets->form()->browseTickets(std::move(found));
}

void SummaryWindow::chooseExportFile(SummaryForm::ExportFormat format) {
    const bool csv = format == SummaryForm::ExportFormat::Csv;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString file = FileDialogs::getSaveFileName(
        this, csv ? QStringLiteral("导出 CSV 文件") : QStringLiteral("导出 Excel 文件"),
        QDir(folder).filePath(form_->defaultFileName(format)),
        csv ? QStringLiteral("CSV 文件 (*.csv)") : QStringLiteral("Excel 工作簿 (*.xlsx)"),
        /*confirmOverwrite=*/false); // the form asks about the file it writes
    // A cancelled dialog yields an empty name, which exportTo() ignores without a message.
    form_->exportTo(format, file);
}

void SummaryWindow::endBusy() {
    // Qt stacks override cursors, so a restore must match one set; the flag makes repeated calls
    // harmless.
    if (!busy_)
        return;
    busy_ = false;
    QGuiApplication::restoreOverrideCursor();
}

void SummaryWindow::fitToSize() {
    toolbar_->resize(width(), toolbar_->height());
    // 40 twips is the frame's left offset of 20 on both sides; the info line's 240 is likewise
    // twice 120. qMax keeps a very small window from giving negative sizes.
    choicesFrame_->resize(qMax(0, width() - Twips::toPx(40)), choicesFrame_->height());
    infoLabel_->resize(qMax(0, width() - Twips::toPx(240)), infoLabel_->height());
    summaryGrid_->resize(width(), qMax(0, height() - summaryGrid_->y()));
}
