/*
 * Turns the texts typed for an order into the forms in which they are stored, and stored words
 * back into states. One table ties each field to its caption, column and length, and one list of
 * states serves to read the state words. Normalise is the gate before a save: it checks the fields
 * one after another, stops at the first problem, and writes to the order only when it found none.
 */
#include "orders/Order.h"

#include "store/DeliveryVolume.h"

#include <algorithm>

namespace {

const QString dateForm = QStringLiteral("yyyyMMdd");

// Empty text is blank too. The full-width space (U+3000) counts as a space, so a box holding only
// such spaces is refused like an empty one.
bool blank(const QString &text) {
    for (const QChar c : text) {
        if (c != QLatin1Char(' ') && c != QChar(0x3000) && c != QLatin1Char('\t'))
            return false;
    }
    return true;
}

} // namespace

// The rows stand in the order of the enum, because Caption and Column use the field as an index; a
// row out of place would give a field the caption of another.
const std::array<Order::FieldInfo, Order::FieldCount> &Order::Fields() {
    // The boxes hold what a ticket box holds (80 characters); the remark more.
    static const std::array<FieldInfo, FieldCount> fields{{
        {Number, "任务单号", "OrderNo", 8},
        {Contract, "合同编号", "ContractNo", 80},
        {Contractor, "施工单位", "sgdw", 80},
        {Site, "工地名称", "gdmc", 80},
        {DeliveryPlace, "交货地点", "DeliveryPlace", 80},
        {BuildingPart, "施工部位", "sgbw", 80},
        {Grade, "混凝土标号", "hnid", 80},
        {Aggregate, "石料颗粒", "slkl", 80},
        {Cement, "水泥种类", "snzl", 80},
        {Slump, "塌落度", "tld", 80},
        {Admixture, "添加剂", "tjj", 80},
        {PourMethod, "浇注方式", "jzfs", 80},
        {MixSheet, "配比单号", "pbdh", 80},
        {PlannedVolume, "计划方量(M3)", "PlannedVolume", 20},
        {PlannedDate, "计划日期", "PlannedDate", 8},
        {PlannedTime, "计划时间", "PlannedTime", 10},
        {Contact, "联系人", "Contact", 80},
        {Phone, "联系电话", "Phone", 80},
        {Remark, "备注", "Remark", 255},
    }};
    return fields;
}

QString Order::Caption(int field) {
    return field >= 0 && field < FieldCount ? QString::fromUtf8(Fields()[field].caption) : QString();
}

QString Order::Column(int field) {
    return field >= 0 && field < FieldCount ? QString::fromLatin1(Fields()[field].column) : QString();
}

QString Order::StateText(State state) {
    switch (state) {
    case State::Waiting:
        return QStringLiteral("待发");
    case State::Running:
        return QStringLiteral("进行中");
    case State::Paused:
        return QStringLiteral("暂停");
    case State::Finished:
        return QStringLiteral("完成");
    case State::Cancelled:
        return QStringLiteral("取消");
    }
    return {};
}

std::optional<Order::State> Order::StateOf(const QString &text) {
    // The words must match exactly, spaces included. A state left out of States() would not be
    // recognised here, even with a text of its own.
    for (State s : States()) {
        if (StateText(s) == text)
            return s;
    }
    return std::nullopt;
}

const QList<Order::State> &Order::States() {
    static const QList<State> states{State::Waiting, State::Running, State::Paused, State::Finished,
                                     State::Cancelled};
    return states;
}

QDate Order::plannedDate() const {
    return QDate::fromString(fields[PlannedDate], dateForm);
}

// "8：30" becomes "8:30" and then "08:30"; "830" is split before its last two digits into 8 and 30.
// "8:5" gives none, for want of a second minute digit.
std::optional<QString> Order::TimeText(const QString &typed) {
    QString t = typed.trimmed();
    t.replace(QChar(0xFF1A), QLatin1Char(':')); // ：
    if (t.isEmpty())
        return QString(QLatin1String(""));
    int hour = -1, minute = -1;
    bool ok = false;
    const qsizetype colon = t.indexOf(QLatin1Char(':'));
    const auto digits = [](QStringView s) {
        return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
    };
    if (colon > 0) {
        const QStringView h = QStringView(t).left(colon), m = QStringView(t).mid(colon + 1);
        if (digits(h) && h.size() <= 2 && digits(m) && m.size() == 2) {
            hour = h.toInt(&ok);
            minute = m.toInt(&ok);
        }
    } else if (digits(t) && (t.size() == 3 || t.size() == 4)) {
        hour = QStringView(t).left(t.size() - 2).toInt(&ok);
        minute = QStringView(t).right(2).toInt(&ok);
    }
    // Text of no accepted shape leaves hour and minute at -1, so this one range test refuses it
    // along with 24:00 or 8:60.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

Order::Check Order::Normalise() {
    if (blank(fields[Contractor]))
        return {Problem::NoContractor, Contractor};
    if (blank(fields[Site]))
        return {Problem::NoSite, Site};
    if (blank(fields[PlannedVolume]))
        return {Problem::NoVolume, PlannedVolume};
    const std::optional<double> volume = DeliveryVolume::Value(fields[PlannedVolume]);
    if (!volume)
        return {Problem::VolumeNotANumber, PlannedVolume};
    // The written form is compared, not the number, so a volume that would be stored as 0 is
    // refused even if it is not exactly zero.
    if (DeliveryVolume::Text(*volume) == QLatin1String("0"))
        return {Problem::VolumeNotPositive, PlannedVolume};
    if (!plannedDate().isValid())
        return {Problem::DateNotADate, PlannedDate};
    const std::optional<QString> time = TimeText(fields[PlannedTime]);
    if (!time)
        return {Problem::TimeNotATime, PlannedTime};
    // Nothing is written before the last check has passed, so a refused order keeps its texts as
    // typed. The date is not rewritten, since it was accepted as yyyymmdd.
    fields[PlannedVolume] = DeliveryVolume::Text(*volume);
    fields[PlannedTime] = *time;
    return {};
}
