#include "tickets/TicketPrint.h"

#include "tickets/TicketForm.h"

#include <cmath>

namespace {

struct Slot {
    int box; // -1: the date picker's value
    int dy;
    int dx;
};

// The fixed places of the pre-printed ticket paper. Note the uneven columns:
// 配比单号 stands at 92 mm where 添加剂 and 操作员 stand at 94 mm.
const Slot places[] = {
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

QList<TicketPrint::Placed> TicketPrint::Layout(const TicketForm &form,
                                               const TicketSettings::PrintOffsets &offsets) {
    QList<Placed> placed;
    const double v = offsets.vertical;
    const double h = offsets.horizontal;
    for (const Slot &s : places) {
        const QString text = s.box < 0 ? form.date().toString(QStringLiteral("yyyyMMdd")) : form.text(s.box);
        placed.append({text, v + s.dy, h + s.dx});
    }
    return placed;
}
