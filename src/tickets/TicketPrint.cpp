#include "tickets/TicketPrint.h"

#include "tickets/Ticket.h"

#include <cmath>

namespace {

struct Slot {
    int box; // the ticket's field by its box; -1: the production date
    int dy;
    int dx;
};

// The fixed places of the pre-printed ticket paper. Note the uneven columns:
// 配比单号 stands at 92 mm where 添加剂 and 操作员 stand at 94 mm.
const Slot places[TicketPrint::PlaceCount] = {
    {1, 0, 0},    {-1, 0, 128}, {2, 15, 0},    {3, 15, 25},   {4, 15, 48},  {5, 15, 73},  {6, 15, 94},
    {7, 15, 118}, {8, 25, 25},  {9, 25, 68},   {10, 25, 111}, {11, 42, 0},  {12, 42, 25}, {13, 42, 48},
    {14, 42, 73}, {15, 42, 92}, {16, 42, 118}, {17, 63, 8},   {18, 63, 55}, {19, 63, 94}, {20, 63, 118},
    {21, 80, 8},  {22, 80, 55}, {23, 80, 94},  {24, 80, 118},
};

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
        placed.append({texts.value(i), v + places[i].dy, h + places[i].dx});
    return placed;
}

QList<TicketPrint::Placed> TicketPrint::Layout(const Ticket &ticket,
                                               const TicketSettings::PrintOffsets &offsets) {
    return Layout(Texts(ticket), offsets);
}

QList<TicketPrint::Placed> TicketPrint::Marks(const TicketSettings::PrintOffsets &offsets) {
    QStringList numbers;
    for (int i = 1; i <= PlaceCount; ++i)
        numbers << QString::number(i);
    return Layout(numbers, offsets);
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
                                 "阳光花园三期",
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
