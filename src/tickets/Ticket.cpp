/*
 * Ties box numbers to the fields of a ticket through a table of member pointers, with a second
 * table giving the captions under the same numbers. Reading or writing by box number therefore
 * goes straight to the field, with no switch and no copy. The production date stands outside both
 * tables and is converted between its stored text and a QDate by two functions of its own.
 */
#include "tickets/Ticket.h"

#include "store/RecordHelpers.h"

namespace {

// The fields in the order of the boxes.
QString Ticket::*const boxes[Ticket::BoxCount] = {
    &Ticket::number,
    &Ticket::company,
    &Ticket::mix,
    &Ticket::aggregate,
    &Ticket::cement,
    &Ticket::slump,
    &Ticket::admixture,
    &Ticket::volume,
    &Ticket::contractor,
    &Ticket::site,
    &Ticket::buildingPart,
    &Ticket::mixingPlant,
    &Ticket::truck,
    &Ticket::pouringMethod,
    &Ticket::writtenDate,
    &Ticket::mixDesignNumber,
    &Ticket::cumulativeVolume,
    &Ticket::departureTime,
    &Ticket::unloadingTime,
    &Ticket::operatorName,
    &Ticket::gradingSupervisor,
    &Ticket::arrivalTime,
    &Ticket::unloadedTime,
    &Ticket::driver,
    &Ticket::receiptSignature,
};

// Runs parallel to the field table above: entry 7 there is the volume, so entry 7 here must be its
// caption. Reorder both together.
const char *const boxCaptions[Ticket::BoxCount] = {"单据编号",
                                                   "公司名称",
                                                   "混凝土标号",
                                                   "石料颗粒",
                                                   "水泥种类",
                                                   "塌落度",
                                                   "添加剂",
                                                   "立方米(M3)",
                                                   "施工单位",
                                                   "工地名称",
                                                   "施工部位",
                                                   "搅拌楼",
                                                   "车号",
                                                   "浇注方式",
                                                   "日期",
                                                   "配比单号",
                                                   "连此车累计砼量(M3)",
                                                   "发车时间",
                                                   "卸货时间",
                                                   "操作员",
                                                   "级配监督员",
                                                   "到点时间",
                                                   "卸完时间",
                                                   "驾驶员",
                                                   "客户收货签名/盖章"};

} // namespace

// Returns a reference into this ticket, so assigning to it changes the field. The index is not
// checked; callers keep it within 0 to BoxCount - 1.
QString &Ticket::box(int box) {
    return this->*boxes[box];
}

const QString &Ticket::box(int box) const {
    return this->*boxes[box];
}

QString Ticket::BoxCaption(int box) {
    return QString::fromUtf8(boxCaptions[box]);
}

QDate Ticket::productionDate() const {
    // Eight digits, the form every saved ticket has, are read directly:
    // through a date format they cost a sixth of showing a ticket. Any other
    // text is read through the format.
    int value[8];
    // Any other length makes this false at once, so the loop never reads past a shorter text.
    bool digits = date.size() == 8;
    for (int i = 0; i < 8 && digits; ++i) {
        const char16_t c = date.at(i).unicode();
        digits = c >= u'0' && c <= u'9';
        value[i] = c - u'0';
    }
    // "20261205" gives 2026, 12 and 5. The values are used only when all eight were digits;
    // otherwise some may be unset.
    const QDate read = digits
                           ? QDate(value[0] * 1000 + value[1] * 100 + value[2] * 10 + value[3],
                                   value[4] * 10 + value[5], value[6] * 10 + value[7])
                           : QDate::fromString(RecordHelpers::FormatDateStr(date), QStringLiteral("yyyy-MM-dd"));
    // "20261232" passes the digit test but is no date, and "16001231" is a date before the
    // picker's range; both come back as a null date.
    return read.isValid() && read.year() >= 1601 ? read : QDate();
}

QString Ticket::DateText(const QDate &date) {
    return date.toString(QStringLiteral("yyyyMMdd"));
}
