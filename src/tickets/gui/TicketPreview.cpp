/*
 * Keeps the paper, the form picture, the texts, the offsets, the reprint mark and the code's
 * place, and lays the ticket out from them whenever the page is painted. A new paper can change
 * the page's size and so goes through showPage(); the other setters only store their value and ask
 * for a repaint.
 */
#include "tickets/gui/TicketPreview.h"

#include "tickets/gui/TicketPrinter.h"

#include <QPrinter>

TicketPreview::TicketPreview(QWidget *parent)
    : PagePreview(parent), form_(TicketPage::FormPicture::fromHome()) {
    setObjectName(QStringLiteral("picPreview"));
    setAccessibleName(QStringLiteral("送货单预览"));
    showPage();
}

// The printer is held only for this call; what is returned are plain measures taken from it.
TicketPage::Paper TicketPreview::PaperFor(const QString &printer, QString *fallback, QString *error) {
    const std::unique_ptr<QPrinter> p = TicketPrinter::Acquire(printer, error, fallback);
    if (!p)
        return {};
    p->setFullPage(false); // as the ticket prints
    return TicketPage::paperOf(*p);
}

void TicketPreview::setPaper(const TicketPage::Paper &paper) {
    paper_ = paper;
    showPage();
}

void TicketPreview::setTexts(const QStringList &texts) {
    texts_ = texts;
    repaintPage();
}

void TicketPreview::setOffsets(const TicketSettings::PrintOffsets &offsets) {
    offsets_ = offsets;
    repaintPage();
}

void TicketPreview::setReprintMark(const QString &text, const TicketSettings::MarkPlace &place) {
    markText_ = text;
    markPlace_ = place;
    repaintPage();
}

QList<TicketPrint::Placed> TicketPreview::placedTexts() const {
    QList<TicketPrint::Placed> placed = TicketPrint::Layout(texts_, offsets_);
    if (!markText_.isEmpty())
        placed << TicketPrint::Mark(markText_, markPlace_, offsets_);
    return placed;
}

void TicketPreview::setCodePlace(const TicketSettings::CodePlace &place) {
    codePlace_ = place;
    repaintPage();
}

std::optional<TicketPaper::Code> TicketPreview::placedCode() const {
    if (!codePlace_.printed)
        return std::nullopt;
    return TicketPrinting::PlaceCode(TicketPrinting::PreviewCodeText(), codePlace_, offsets_);
}

void TicketPreview::showPage() {
    // The size is worked out now, but the function captures this and reads the members when it
    // runs, so a repaint picks up whatever the setters stored last.
    setPage(TicketPage::pageSize(paper_, form_), [this](QPainter &painter) {
        TicketPage::paint(painter, paper_, form_, placedTexts(), placedCode());
    });
}
