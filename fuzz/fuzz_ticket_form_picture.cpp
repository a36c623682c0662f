// The picture of the blank ticket form: the same bytes as rpt/TicketForm.svg
// and as rpt/TicketForm.png, each loaded as the preview loads it, and the
// page the preview shows with them, whole and at the page's width.
#include "FuzzSupport.h"

#include "tickets/gui/TicketPage.h"
#include "tickets/gui/TicketPreview.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, Fuzz::App::Widgets);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (const QString &name : {QStringLiteral("rpt/TicketForm.svg"), QStringLiteral("rpt/TicketForm.png")}) {
        const TicketPage::FormPicture form = TicketPage::FormPicture::load(Fuzz::put(name, data, size));
        if (form.isNull())
            continue;
        const QSizeF mm = form.sizeMm();
        Fuzz::require(mm.width() >= 50 && mm.height() >= 50 && mm.width() <= 2000 && mm.height() <= 2000,
                      "a usable form picture has a size a form can have");
    }
    // The preview takes the PNG when it can use it, otherwise the SVG.
    TicketPreview preview;
    preview.resize(320, 240);
    preview.setTexts(QStringList(25, QStringLiteral("C30")));
    for (const PagePreview::Zoom zoom : {PagePreview::Zoom::WholePage, PagePreview::Zoom::PageWidth}) {
        preview.setZoom(zoom);
        const QImage page = preview.pageImage();
        Fuzz::require(!page.isNull() && page.width() <= 320, "the preview's page fits the window's width");
    }
    QFile::remove(Fuzz::home() + QStringLiteral("/rpt/TicketForm.png"));
    return 0;
}
