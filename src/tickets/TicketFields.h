#pragma once

#include "tickets/Ticket.h"

#include <QList>
#include <QString>

#include <functional>

// One field of a delivery ticket, described once: the member of Ticket that
// holds it, its caption, where the store keeps it, its box in the ticket
// window and its place there, its place on the printed ticket, and what the
// window does with it (typed by the clerk, filled by 同上, offered from the
// stored values, a part of the running total). Everything that goes through
// the fields (the store's statements, the window's boxes, the print places,
// the history's changes, the order Enter goes in) is read from the table
// TicketFields::All below.
//
// How to add a field:
// 1. Its member in Ticket (tickets/Ticket.h).
// 2. One row of TicketFields::Table::Rows below, where it stands on the
//    printed ticket row by row: the rows' order is the order of the print
//    places (their numbers on the calibration page), of the changes in the
//    history, of Enter through the boxes and of the window's controls for a
//    screen reader. A row put among the others renumbers the print places
//    after it (the calibration page, and the print tests that name a place
//    by its number); a field without a box can stand last and keep them.
// 3. When the store keeps it (kept is not No): its column in the store's
//    tables (store/StoreSchema.cpp: TranMain for the head or TranSub for the
//    body, and TranHist for its versions, with an entry of addedColumns so
//    that an older store gets it). tst_ticket_fields checks that they agree.
// A field the clerk does not type (an order's number, say) leaves out Typed;
// one the window does not show is NotShown with NoBox; one that is not
// printed is NotPrinted. A field kept and printed but never in the window:
//     {&Ticket::contractNumber, "合同编号", "ContractNo", K::Head, NoBox, 0, T::None,
//      NotShown, at(8, 128, 161), "HT-2026-0815"},
struct TicketField {
    // Where the store keeps the field: the ticket's head (TranMain), its body
    // (TranSub), both (the head's value copied into the body), or nowhere.
    // Every field kept is kept in the ticket's versions (TranHist) too.
    enum class Kept { No, Head, Body, HeadAndBody };
    // What the ticket window does with it (or-ed together).
    enum Use : unsigned {
        Typed = 1,    // the clerk types it; any other field's box is read-only
        SamePour = 2, // 同上 fills it from the ticket of the truck before
        Offered = 4,  // the values stored in it are offered as the clerk types
    };
    // Its part in the running total 连此车累计砼量.
    enum class Total {
        None,
        Volume, // read by the volume rule (DeliveryVolume) and counted in
        Pour,   // one of the three that name the pour
        Sum,    // the running total itself
    };
    // Where the ticket window shows it, in twips on the ticket's frame: its
    // caption (a label lbl(n), or a read-only caption box Text1(n) of the
    // ticket's grid) and its box (a line edit txt(box); the date picker dt
    // for the production date). A grid's box centres its text.
    struct Window {
        enum class Caption { None, Label, Grid };
        Caption caption = Caption::None;
        int captionNumber = 0; // n of lbl(n) or Text1(n)
        int captionLeft = 0, captionTop = 0, captionWidth = 0;
        int left = 0, top = 0, width = 0;
    };
    // Where the text prints: millimetres down and across from the first
    // line's corner (shifted by the print offsets), and where the field's box
    // on the pre-printed form ends, millimetres across. Not printed: right 0.
    struct Printed {
        int down = 0;
        int across = 0;
        double right = 0;
        constexpr bool isPrinted() const { return right > 0; }
    };

    static constexpr int NoBox = -1;

    QString Ticket::*member;
    const char *caption; // UTF-8, as the window and the history name it
    const char *column;  // its column in the store; null when not kept
    Kept kept;
    int box; // its box txt(box) in the window; NoBox: none
    unsigned uses;
    Total total;
    Window window;
    Printed printed;
    // What a made-up ticket shows in it (the preview and the page of the
    // print settings when the window shows no ticket); a date format in
    // braces ("{yyyy-MM-dd}") stands for the day given.
    const char *sample;

    constexpr bool typed() const { return uses & Typed; }
    constexpr bool samePour() const { return uses & SamePour; }
    constexpr bool offered() const { return uses & Offered; }
    constexpr bool inHead() const { return kept == Kept::Head || kept == Kept::HeadAndBody; }
    constexpr bool inBody() const { return kept == Kept::Body || kept == Kept::HeadAndBody; }
    QString captionText() const { return QString::fromUtf8(caption); }
    QString columnName() const { return QString::fromLatin1(column); }
    // The sample for the day given.
    QString sampleOn(const QDate &day) const;
};

namespace TicketFields {

// The names the rows below are written with.
namespace Table {
using F = TicketField;
using K = TicketField::Kept;
using T = TicketField::Total;
using C = TicketField::Window::Caption;
inline constexpr unsigned Typed = F::Typed, SamePour = F::SamePour, Offered = F::Offered;
inline constexpr int NoBox = F::NoBox;
// A window place: a label beside or above the box (its left, top and
// width, then the box's), or a caption box Text1(n) above a box of the
// same left and width.
constexpr F::Window label(int n, int captionLeft, int captionTop, int captionWidth, int left, int top,
                          int width) {
    return {C::Label, n, captionLeft, captionTop, captionWidth, left, top, width};
}
constexpr F::Window grid(int n, int left, int captionTop, int top, int width) {
    return {C::Grid, n, left, captionTop, width, left, top, width};
}
// Not in the window (a field the program fills in, printed or kept only).
inline constexpr F::Window NotShown{};
constexpr F::Printed at(int down, int across, double right) {
    return {down, across, right};
}
inline constexpr F::Printed NotPrinted{};

// clang-format off
inline constexpr TicketField Rows[] = {
    // member, caption, column, kept, box, uses, part in the running total,
    //  window place, print place, sample
    {&Ticket::company, "公司名称", "FactId", K::HeadAndBody, 1, Typed | SamePour, T::None,
     label(1, 120, 765, 1215, 120, 1080, 3615), at(0, 0, 68.5), "示例混凝土有限公司"},
    {&Ticket::number, "单据编号", "SBNO", K::HeadAndBody, 0, 0, T::None,
     label(0, 9720, 765, 1095, 10920, 720, 1815), NotPrinted, nullptr},
    {&Ticket::date, "生产日期", "SBDate", K::HeadAndBody, NoBox, Typed, T::Pour,
     label(2, 9720, 1125, 1095, 10920, 1080, 1815), at(0, 128, 161), "{yyyyMMdd}"},
    {&Ticket::orderNumber, "任务单号", "OrderNo", K::Head, NoBox, 0, T::None,
     NotShown, NotPrinted, nullptr},
    {&Ticket::contractNumber, "合同编号", "ContractNo", K::Head, NoBox, 0, T::None,
     NotShown, NotPrinted, nullptr},
    {&Ticket::mix, "混凝土标号", "hnid", K::Body, 2, Typed | SamePour | Offered, T::None,
     grid(0, 120, 1560, 1905, 1935), at(15, 0, 23.5), "C30"},
    {&Ticket::aggregate, "石料颗粒", "slkl", K::Body, 3, Typed | SamePour | Offered, T::None,
     grid(1, 2040, 1560, 1905, 1935), at(15, 25, 46.5), "5-25mm"},
    {&Ticket::cement, "水泥种类", "snzl", K::Body, 4, Typed | SamePour | Offered, T::None,
     grid(2, 3960, 1560, 1905, 1935), at(15, 48, 71.5), "P.O42.5"},
    {&Ticket::slump, "塌落度", "tld", K::Body, 5, Typed | SamePour | Offered, T::None,
     grid(3, 5880, 1560, 1905, 1935), at(15, 73, 92.5), "180±20"},
    {&Ticket::admixture, "添加剂", "tjj", K::Body, 6, Typed | SamePour | Offered, T::None,
     grid(4, 7800, 1560, 1905, 1935), at(15, 94, 116.5), "减水剂"},
    {&Ticket::volume, "立方米(M3)", "lfm", K::Body, 7, Typed, T::Volume,
     grid(5, 9720, 1560, 1905, 3015), at(15, 118, 201), "12"},
    {&Ticket::contractor, "施工单位", "sgdw", K::Body, 8, Typed | SamePour | Offered, T::Pour,
     label(5, 240, 2565, 1080, 1320, 2520, 2655), at(25, 25, 50.5), "城建三公司"},
    {&Ticket::site, "工地名称", "gdmc", K::Body, 9, Typed | SamePour | Offered, T::Pour,
     label(6, 4320, 2565, 1080, 5400, 2520, 2655), at(25, 68, 93.5), "阳光花园"},
    {&Ticket::buildingPart, "施工部位", "sgbw", K::Body, 10, Typed | SamePour | Offered, T::Pour,
     label(7, 8400, 2565, 1080, 9480, 2520, 2655), at(25, 111, 201), "5号楼二层楼板"},
    {&Ticket::mixingPlant, "搅拌楼", "jbl", K::Body, 11, Typed | SamePour | Offered, T::None,
     grid(6, 120, 3120, 3470, 1935), at(42, 0, 23.5), "2号楼"},
    {&Ticket::truck, "车号", "ch", K::Body, 12, Typed | Offered, T::None,
     grid(7, 2040, 3120, 3470, 1935), at(42, 25, 46.5), "湘A12345"},
    {&Ticket::pouringMethod, "浇注方式", "jzfs", K::Body, 13, Typed | SamePour | Offered, T::None,
     grid(8, 3960, 3120, 3470, 1935), at(42, 48, 71.5), "泵送"},
    {&Ticket::writtenDate, "日期", "rq", K::Body, 14, Typed | SamePour, T::None,
     grid(9, 5880, 3120, 3470, 1935), at(42, 73, 90.5), "{yyyy-MM-dd}"},
    {&Ticket::mixDesignNumber, "配比单号", "pbdh", K::Body, 15, Typed | SamePour, T::None,
     grid(10, 7800, 3120, 3470, 1935), at(42, 92, 116.5), "PB-0231"},
    {&Ticket::cumulativeVolume, "连此车累计砼量(M3)", "ljtl", K::Body, 16, Typed, T::Sum,
     grid(11, 9720, 3120, 3470, 3015), at(42, 118, 201), "36"},
    {&Ticket::departureTime, "发车时间", "fcsj", K::Body, 17, Typed, T::None,
     grid(12, 120, 4200, 4550, 3855), at(63, 8, 46.5), "08:10"},
    {&Ticket::unloadingTime, "卸货时间", "xhsj", K::Body, 18, Typed, T::None,
     grid(13, 3960, 4200, 4550, 3855), at(63, 55, 92.5), "08:55"},
    {&Ticket::operatorName, "操作员", "czy", K::Body, 19, Typed | SamePour | Offered, T::None,
     grid(14, 7800, 4200, 4550, 1935), at(63, 94, 116.5), "李四"},
    {&Ticket::gradingSupervisor, "级配监督员", "jdy", K::Body, 20, Typed | SamePour | Offered, T::None,
     grid(15, 9720, 4200, 4550, 3015), at(63, 118, 201), "赵六"},
    {&Ticket::arrivalTime, "到点时间", "ddsj", K::Body, 21, Typed, T::None,
     grid(16, 120, 4890, 5240, 3855), at(80, 8, 46.5), "08:40"},
    {&Ticket::unloadedTime, "卸完时间", "xwsj", K::Body, 22, Typed, T::None,
     grid(17, 3960, 4890, 5240, 3855), at(80, 55, 92.5), "09:20"},
    {&Ticket::driver, "驾驶员", "jsy", K::Body, 23, Typed | Offered, T::None,
     grid(18, 7800, 4890, 5240, 1935), at(80, 94, 116.5), "张三"},
    {&Ticket::receiptSignature, "客户收货签名/盖章", "qm", K::Body, 24, Typed, T::None,
     grid(19, 9720, 4890, 5240, 3015), at(80, 118, 201), "王五"},
};
// clang-format on
} // namespace Table

// Every field, in the order of the printed ticket (see above).
inline constexpr auto &All = Table::Rows;

// How many fields have a box: txt(0) .. txt(BoxCount - 1).
inline constexpr int BoxCount = [] {
    int n = 0;
    for (const TicketField &f : All)
        n += f.box != TicketField::NoBox;
    return n;
}();

// The boxes are numbered without a gap, each once.
static_assert([] {
    bool seen[BoxCount] = {};
    for (const TicketField &f : All) {
        if (f.box == TicketField::NoBox)
            continue;
        if (f.box < 0 || f.box >= BoxCount || seen[f.box])
            return false;
        seen[f.box] = true;
    }
    return true;
}());

// The field of a box (0 .. BoxCount - 1).
const TicketField &OfBox(int box);
// The field held by a member of Ticket.
const TicketField &Of(QString Ticket::*member);

// The fields that meet a condition, in the table's order.
template <typename Condition> QList<const TicketField *> Where(Condition condition) {
    QList<const TicketField *> fields;
    for (const TicketField &f : All) {
        if (std::invoke(condition, f))
            fields << &f;
    }
    return fields;
}

// The columns of fields, joined by ", ", each after `prefix` ("m.").
QString Columns(const QList<const TicketField *> &fields, const QString &prefix = QString());
// The marks of a statement's values: "?, ?, ?" for three.
QString Marks(qsizetype count);

} // namespace TicketFields
