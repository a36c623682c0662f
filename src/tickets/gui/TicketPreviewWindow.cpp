/*
 * Shows one ticket as it would print, with a choice of zoom and an information text on the
 * printer, the offsets and anything to warn about. The constructor does nearly all the work: it
 * builds the toolbar, feeds the TicketPreview, collects the warnings and sizes the window to the
 * page. Printing is not done here; the print action is passed on through printRequested.
 * showReprintMark() comes after construction and adds to the text already there.
 */
#include "tickets/gui/TicketPreviewWindow.h"

#include "tickets/Ticket.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPrinter.h"
#include "widgets/Icons.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <charconv>

namespace {
// An offset as printing holds it (single precision), in its shortest form.
QString offsetText(float value) {
    // The shortest form of a float fits easily into 32 characters, so the result is not tested for
    // a full buffer.
    char buffer[32];
    // Converting as float matters: 1.1 comes out as "1.1", where widening it to double first would
    // bring out its rounding digits. No terminator is written, hence the explicit length below.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const QString text = QString::fromLatin1(buffer, end - buffer);
    // Negative zero equals 0 as well and would otherwise read "-0".
    return value == 0 ? QStringLiteral("0") : text;
}
} // namespace

TicketPreviewWindow::TicketPreviewWindow(const Ticket &ticket, const TicketSettings::PrintOffsets &offsets,
                                         QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("tbarPreview"));
    toolbar_->setAccessibleName(QStringLiteral("预览工具栏"));
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *print = toolbar_->addAction(Icons::tool(QStringLiteral("dy")), QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("cmdPrint"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    toolbar_->addSeparator();
    toolbar_->addWidget(new QLabel(QStringLiteral(" 显示比例 "), toolbar_));
    zoomChoice_ = new QComboBox(toolbar_);
    zoomChoice_->setObjectName(QStringLiteral("cmbZoom"));
    zoomChoice_->setAccessibleName(QStringLiteral("显示比例"));
    // The item data carries the zoom for the handler below: 0 for the whole page, a negative value
    // for the page width, anything above 0 a percentage.
    zoomChoice_->addItem(QStringLiteral("整页"), 0);
    zoomChoice_->addItem(QStringLiteral("页宽"), -1);
    for (int percent : {50, 75, 100, 150, 200, 300})
        zoomChoice_->addItem(QStringLiteral("%1%").arg(percent), percent);
    // Looked up by its data, so the choice stays right when entries are added or moved. The
    // handler hears only the user's own choices and is not called by this.
    zoomChoice_->setCurrentIndex(zoomChoice_->findData(100)); // real size
    toolbar_->addWidget(zoomChoice_);
    toolbar_->addSeparator();
    QAction *close = toolbar_->addAction(Icons::tool(QStringLiteral("tc")), QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("cmdClose"));
    // The toolbar makes its own buttons for the actions, and these do not take over the actions'
    // object names, so both names are set on the buttons too.
    for (QAction *a : {print, close})
        if (QWidget *w = toolbar_->widgetForAction(a)) {
            w->setObjectName(a->objectName());
            w->setAccessibleName(a->text());
        }
    layout->addWidget(toolbar_);

    infoLabel_ = new QLabel(this);
    infoLabel_->setObjectName(QStringLiteral("lblInfo"));
    infoLabel_->setContentsMargins(8, 4, 8, 4);
    infoLabel_->setWordWrap(true);
    layout->addWidget(infoLabel_);

    preview_ = new TicketPreview(this);
    layout->addWidget(preview_, 1);

    const QString printer = TicketSettings::TicketPrinterName();
    QString fallback, error;
    // Fills fallback and error, so it has to run before the lines below that read them.
    preview_->setPaper(TicketPreview::PaperFor(printer, &fallback, &error));
    preview_->setTexts(TicketPrint::Texts(ticket));
    preview_->setOffsets(offsets);

    // The default printer is named in two cases: none was chosen, or the chosen one had to be
    // replaced and fallback says so.
    QStringList info;
    info << QStringLiteral("打印机：%1")
                .arg(printer.isEmpty() || !fallback.isEmpty() ? QStringLiteral("默认打印机") : printer)
         << QStringLiteral("垂直位移：%1 mm").arg(offsetText(offsets.vertical))
         << QStringLiteral("水平位移：%1 mm").arg(offsetText(offsets.horizontal));
    if (preview_->form().isNull())
        info << QStringLiteral("没有送货单格式图片（rpt/TicketForm.svg 或 rpt/TicketForm.png），以白纸显示");
    QString text = info.join(QStringLiteral("　　"));
    // An error takes precedence: when both texts are filled, only the error is told.
    QStringList warnings;
    if (!fallback.isEmpty() || !error.isEmpty())
        warnings << (error.isEmpty() ? fallback : error);
    // The texts too long for their fields, drawn as they will print.
    const QStringList shortened = TicketPrinter::ShortenedFields(TicketPrint::Layout(ticket, offsets));
    if (!shortened.isEmpty())
        warnings << TicketPrinter::ShortenedNote(shortened, false);
    // The warnings share the label with the printer and the offsets, so one warning turns the
    // whole text red.
    if (!warnings.isEmpty()) {
        text += QStringLiteral("\n") + warnings.join(QStringLiteral("\n"));
        infoLabel_->setStyleSheet(QStringLiteral("color: #a40000;"));
    }
    infoLabel_->setText(text);

    connect(print, &QAction::triggered, this, &TicketPreviewWindow::printRequested);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(zoomChoice_, &QComboBox::activated, this, [this](int index) {
        const int value = zoomChoice_->itemData(index).toInt();
        if (value == 0)
            preview_->setZoom(PagePreview::Zoom::WholePage);
        else if (value < 0)
            preview_->setZoom(PagePreview::Zoom::PageWidth);
        else
            preview_->setZoom(PagePreview::Zoom::Percent, value);
    });

    // Room for the page at real size where the screen allows.
    QSize wanted(preview_->pageImage().size() + QSize(60, 120));
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.9);
    // The minimum is applied last, so it wins even over the limit set by the screen.
    resize(wanted.expandedTo(QSize(480, 360)));
}

// The preview replaces an earlier mark, while the sentence is appended to the information text,
// warnings included. One call per window keeps the two in step.
void TicketPreviewWindow::showReprintMark(const QString &mark, const TicketSettings::MarkPlace &place) {
    preview_->setReprintMark(mark, place);
    infoLabel_->setText(infoLabel_->text() +
                        QStringLiteral("\n此单已打印过，这次打印是补打，纸上印“%1”。").arg(mark));
}
