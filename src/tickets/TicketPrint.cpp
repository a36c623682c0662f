#include "tickets/TicketPrint.h"

#include "tickets/Ticket.h"
#include "tickets/TicketFields.h"

#include <cmath>

namespace {

// The fields printed, in printing order (TicketFields: each field's place).
// The places are those of the pre-printed ticket paper; note the uneven
// columns: 配比单号 stands at 92 mm where 添加剂 and 操作员 stand at 94 mm.
// Each field ends where the form's box ends: at the next box, at the label
// of the next field (施工单位, 工地名称), or at the form's right edge.
const QList<const TicketField *> &places() {
    static const QList<const TicketField *> printed =
        TicketFields::Where([](const TicketField &f) { return f.printed.isPrinted(); });
    return printed;
}

// What a text keeps clear of its box's right line.
constexpr double lineClearance = 0.5;

} // namespace

double TicketPrint::RoundHalfEven(double millimetres) {
    return std::nearbyint(millimetres); // the default rounding mode takes halves to the even number
}

double TicketPrint::MillimetresToTwips(double millimetres) {
    return millimetres * 1440.0 / 25.4;
}

QStringList TicketPrint::Texts(const Ticket &ticket) {
    QStringList texts;
    for (const TicketField *f : places())
        texts << ticket.*f->member;
    return texts;
}

Ticket TicketPrint::AsPrinted(const Ticket &ticket, const QStringList &printedTexts) {
    Ticket printed = ticket;
    for (int i = 0; i < PlaceCount && i < printedTexts.size(); ++i)
        printed.*places()[i]->member = printedTexts[i];
    return printed;
}

QList<TicketPrint::Placed> TicketPrint::Layout(const QStringList &texts,
                                               const TicketSettings::PrintOffsets &offsets) {
    QList<Placed> placed;
    const double v = offsets.vertical;
    const double h = offsets.horizontal;
    for (int i = 0; i < PlaceCount; ++i)
        placed.append(
            {texts.value(i), v + places()[i]->printed.down, h + places()[i]->printed.across, FieldWidth(i)});
    return placed;
}

QList<TicketPrint::Placed> TicketPrint::Layout(const Ticket &ticket,
                                               const TicketSettings::PrintOffsets &offsets) {
    return Layout(Texts(ticket), offsets);
}

TicketPrint::Placed TicketPrint::Mark(const QString &text, const TicketSettings::MarkPlace &place,
                                      const TicketSettings::PrintOffsets &offsets) {
    return {text, offsets.vertical + place.down, offsets.horizontal + place.across, 0};
}

QList<TicketSettings::PrintedBox> TicketPrint::PrintedBoxes(std::optional<double> codeSide) {
    QList<TicketSettings::PrintedBox> boxes;
    for (int i = 0; i < PlaceCount; ++i)
        boxes.append({QRectF(places()[i]->printed.across, places()[i]->printed.down, FieldWidth(i),
                             TicketSettings::OffsetLineRoom),
                      0});
    boxes.append({QRectF(0, 0, TicketSettings::MarkWidth, TicketSettings::OffsetLineRoom), 1});
    if (codeSide)
        boxes.append({QRectF(0, 0, *codeSide, *codeSide), 2});
    return boxes;
}

QPointF TicketPrint::CodeCorner(const TicketSettings::CodePlace &place,
                                const TicketSettings::PrintOffsets &offsets) {
    return {RoundHalfEven(offsets.horizontal + place.across), RoundHalfEven(offsets.vertical + place.down)};
}

QList<TicketPrint::Placed> TicketPrint::Marks(const TicketSettings::PrintOffsets &offsets) {
    QStringList numbers;
    for (int i = 1; i <= PlaceCount; ++i)
        numbers << QString::number(i);
    return Layout(numbers, offsets);
}

double TicketPrint::FieldWidth(int place) {
    if (place < 0 || place >= PlaceCount)
        return 0;
    return places()[place]->printed.right - places()[place]->printed.across - lineClearance;
}

QString TicketPrint::PlaceCaption(int place) {
    if (place < 0 || place >= PlaceCount)
        return {};
    return places()[place]->captionText();
}

QStringList TicketPrint::SampleTexts(const QDate &date) {
    QStringList texts;
    for (const TicketField *f : places())
        texts << f->sampleOn(date);
    return texts;
}
