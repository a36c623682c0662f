#include "tickets/TicketPrint.h"

#include "tickets/Ticket.h"

#include <cmath>

namespace {

struct Slot {
    int box; // the ticket's field by its box; -1: the production date
    int dy;
    int dx;
    double right; // where the field's box on the form ends, millimetres across
};

// The fixed places of the pre-printed ticket paper. Note the uneven columns:
// 配比单号 stands at 92 mm where 添加剂 and 操作员 stand at 94 mm. Each
// field ends where the form's box ends: at the next box, at the label of
// the next field (施工单位, 工地名称), or at the form's right edge.
const Slot places[TicketPrint::PlaceCount] = {
    {1, 0, 0, 68.5},     {-1, 0, 128, 161},  {2, 15, 0, 23.5},   {3, 15, 25, 46.5},   {4, 15, 48, 71.5},
    {5, 15, 73, 92.5},   {6, 15, 94, 116.5}, {7, 15, 118, 201},  {8, 25, 25, 50.5},   {9, 25, 68, 93.5},
    {10, 25, 111, 201},  {11, 42, 0, 23.5},  {12, 42, 25, 46.5}, {13, 42, 48, 71.5},  {14, 42, 73, 90.5},
    {15, 42, 92, 116.5}, {16, 42, 118, 201}, {17, 63, 8, 46.5},  {18, 63, 55, 92.5},  {19, 63, 94, 116.5},
    {20, 63, 118, 201},  {21, 80, 8, 46.5},  {22, 80, 55, 92.5}, {23, 80, 94, 116.5}, {24, 80, 118, 201},
};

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
    for (const Slot &s : places)
        texts << (s.box < 0 ? ticket.date : ticket.box(s.box));
    return texts;
}

QList<TicketPrint::Placed> TicketPrint::Layout(const QStringList &texts,
                                               const TicketSettings::PrintOffsets &offsets) {
    QList<Placed> placed;
    const double v = offsets.vertical;
    const double h = offsets.horizontal;
    for (int i = 0; i < PlaceCount; ++i)
        placed.append({texts.value(i), v + places[i].dy, h + places[i].dx, FieldWidth(i)});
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

QList<TicketSettings::PrintedBox> TicketPrint::PrintedBoxes() {
    QList<TicketSettings::PrintedBox> boxes;
    for (int i = 0; i < PlaceCount; ++i)
        boxes.append({QRectF(places[i].dx, places[i].dy, FieldWidth(i), TicketSettings::OffsetLineRoom), 0});
    boxes.append({QRectF(0, 0, TicketSettings::MarkWidth, TicketSettings::OffsetLineRoom), 1});
    return boxes;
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
    return places[place].right - places[place].dx - lineClearance;
}

QString TicketPrint::PlaceCaption(int place) {
    if (place < 0 || place >= PlaceCount)
        return {};
    return places[place].box < 0 ? QStringLiteral("生产日期") : Ticket::BoxCaption(places[place].box);
}

QStringList TicketPrint::SampleTexts(const QDate &date) {
    const char *const boxes[] = {"示例混凝土有限公司",
                                 "C30",
                                 "5-25mm",
                                 "P.O42.5",
                                 "180±20",
                                 "减水剂",
                                 "12",
                                 "城建三公司",
                                 "阳光花园",
                                 "5号楼二层楼板",
                                 "2号楼",
                                 "湘A12345",
                                 "泵送",
                                 nullptr, // 日期: the date given
                                 "PB-0231",
                                 "36",
                                 "08:10",
                                 "08:55",
                                 "李四",
                                 "赵六",
                                 "08:40",
                                 "09:20",
                                 "张三",
                                 "王五"};
    QStringList texts;
    for (const Slot &s : places) {
        if (s.box < 0)
            texts << date.toString(QStringLiteral("yyyyMMdd"));
        else if (!boxes[s.box - 1])
            texts << date.toString(QStringLiteral("yyyy-MM-dd"));
        else
            texts << QString::fromUtf8(boxes[s.box - 1]);
    }
    return texts;
}
