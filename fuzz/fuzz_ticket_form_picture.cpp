// The picture of the blank ticket form: the same bytes as rpt/TicketForm.svg
// and as rpt/TicketForm.png, loaded as the preview loads them and, when
// usable, painted as the preview paints the page.
#include "FuzzSupport.h"

#include "tickets/TicketPage.h"

#include <QImage>
#include <QPainter>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    Fuzz::start(argc, argv, true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (const QString name : {QStringLiteral("rpt/TicketForm.svg"), QStringLiteral("rpt/TicketForm.png")}) {
        const TicketPage::FormPicture form = TicketPage::FormPicture::load(Fuzz::put(name, data, size));
        if (form.isNull())
            continue;
        const QSizeF mm = form.sizeMm();
        Fuzz::require(mm.width() > 0 && mm.height() > 0 && mm.width() <= 2000 && mm.height() <= 2000,
                      "a usable form picture has a size a form can have");
        // A small screen page; the preview paints the same at any zoom.
        QImage screen(160, 120, QImage::Format_RGB32);
        screen.fill(Qt::gray);
        QPainter painter(&screen);
        TicketPage::Paper paper;
        TicketPage::paint(painter, paper, form, {});
    }
    return 0;
}
