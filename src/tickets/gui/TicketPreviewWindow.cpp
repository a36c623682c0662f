#include "tickets/gui/TicketPreviewWindow.h"

#include "widgets/Icons.h"
#include "tickets/Ticket.h"
#include "tickets/gui/TicketPreview.h"
#include "tickets/gui/TicketPrinter.h"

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
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    const QString text = QString::fromLatin1(buffer, end - buffer);
    return value == 0 ? QStringLiteral("0") : text;
}
} // namespace

TicketPreviewWindow::TicketPreviewWindow(const Ticket &ticket, const TicketSettings::PrintOffsets &offsets, QWidget *parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tbarPreview = new QToolBar(this);
    tbarPreview->setObjectName(QStringLiteral("tbarPreview"));
    tbarPreview->setAccessibleName(QStringLiteral("预览工具栏"));
    tbarPreview->setIconSize(QSize(16, 16));
    tbarPreview->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QAction *print = tbarPreview->addAction(Icons::tool(QStringLiteral("dy")), QStringLiteral("打印"));
    print->setObjectName(QStringLiteral("cmdPrint"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    tbarPreview->addSeparator();
    tbarPreview->addWidget(new QLabel(QStringLiteral(" 显示比例 "), tbarPreview));
    cmbZoom = new QComboBox(tbarPreview);
    cmbZoom->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom->setAccessibleName(QStringLiteral("显示比例"));
    cmbZoom->addItem(QStringLiteral("整页"), 0);
    cmbZoom->addItem(QStringLiteral("页宽"), -1);
    for (int percent : {50, 75, 100, 150, 200, 300})
        cmbZoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    cmbZoom->setCurrentIndex(cmbZoom->findData(100)); // real size
    tbarPreview->addWidget(cmbZoom);
    tbarPreview->addSeparator();
    QAction *close = tbarPreview->addAction(Icons::tool(QStringLiteral("tc")), QStringLiteral("关闭"));
    close->setObjectName(QStringLiteral("cmdClose"));
    for (QAction *a : {print, close})
        if (QWidget *w = tbarPreview->widgetForAction(a)) {
            w->setObjectName(a->objectName());
            w->setAccessibleName(a->text());
        }
    layout->addWidget(tbarPreview);

    lblInfo = new QLabel(this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setContentsMargins(8, 4, 8, 4);
    lblInfo->setWordWrap(true);
    layout->addWidget(lblInfo);

    picPreview = new TicketPreview(this);
    layout->addWidget(picPreview, 1);

    const QString printer = TicketSettings::TicketPrinterName();
    QString fallback, error;
    picPreview->setPaper(TicketPreview::PaperFor(printer, &fallback, &error));
    picPreview->setTexts(TicketPrint::Texts(ticket));
    picPreview->setOffsets(offsets);

    QStringList info;
    info << QStringLiteral("打印机：%1")
                .arg(printer.isEmpty() || !fallback.isEmpty() ? QStringLiteral("默认打印机") : printer)
         << QStringLiteral("垂直位移：%1 mm").arg(offsetText(offsets.vertical))
         << QStringLiteral("水平位移：%1 mm").arg(offsetText(offsets.horizontal));
    if (picPreview->form().isNull())
        info << QStringLiteral("没有送货单格式图片（rpt/TicketForm.svg 或 rpt/TicketForm.png），以白纸显示");
    QString text = info.join(QStringLiteral("　　"));
    QStringList warnings;
    if (!fallback.isEmpty() || !error.isEmpty())
        warnings << (error.isEmpty() ? fallback : error);
    // The texts too long for their fields, drawn as they will print.
    const QStringList shortened = TicketPrinter::ShortenedFields(TicketPrint::Layout(ticket, offsets));
    if (!shortened.isEmpty())
        warnings << TicketPrinter::ShortenedNote(shortened, false);
    if (!warnings.isEmpty()) {
        text += QStringLiteral("\n") + warnings.join(QStringLiteral("\n"));
        lblInfo->setStyleSheet(QStringLiteral("color: #a40000;"));
    }
    lblInfo->setText(text);

    connect(print, &QAction::triggered, this, &TicketPreviewWindow::printRequested);
    connect(close, &QAction::triggered, this, &QDialog::reject);
    connect(cmbZoom, &QComboBox::activated, this, [this](int index) {
        const int value = cmbZoom->itemData(index).toInt();
        if (value == 0)
            picPreview->setZoom(PagePreview::Zoom::WholePage);
        else if (value < 0)
            picPreview->setZoom(PagePreview::Zoom::PageWidth);
        else
            picPreview->setZoom(PagePreview::Zoom::Percent, value);
    });

    // Room for the page at real size where the screen allows.
    QSize wanted(picPreview->pageImage().size() + QSize(60, 120));
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        wanted = wanted.boundedTo(screen->availableGeometry().size() * 0.9);
    resize(wanted.expandedTo(QSize(480, 360)));
}

void TicketPreviewWindow::showReprintMark(const QString &mark, const TicketSettings::MarkPlace &place) {
    picPreview->setReprintMark(mark, place);
    lblInfo->setText(lblInfo->text() +
                     QStringLiteral("\n此单已打印过，这次打印是补打，纸上印“%1”。").arg(mark));
}
