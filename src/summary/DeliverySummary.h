#pragma once

#include "tickets/TicketCursor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Connection;

// The delivery summary: the tickets of a production-date range in groups,
// with the number of tickets, the sum of their volumes and the number of
// tickets whose volume is not a number (DeliveryVolume). The grouping runs
// in the store: one `group by` over the heads found through their date
// index, each joined to its first body row (the row the ticket window shows).
namespace DeliverySummary {

enum class Grouping { Day, Month, Company, Site, Grade, CompanySite, Order };

// The groupings in the order the window offers them.
const QList<Grouping> &Groupings();
// "按日", "按月", "按施工单位", "按工地名称", "按混凝土标号", "按施工单位和工地名称", "按任务单".
QString GroupingName(Grouping grouping);
// The captions of the key columns: {"生产日期"}, {"月份"}, ..., {"施工单位", "工地名称"}, {"任务单号"}.
QStringList KeyCaptions(Grouping grouping);
// By order: the captions of the order's fields shown after its number
// ({"施工单位", "工地名称", "施工部位", "混凝土标号"}); none for the other groupings.
QStringList OrderFieldCaptions(Grouping grouping);

// What a group of the summary by order adds: the order as stored and what
// all its trucks delivered, of any date (as 任务单 and the board count it).
struct OrderTotals {
    QStringList fields;            // as OrderFieldCaptions names them; empty texts for no order
    std::optional<double> planned; // none when there is no order, or its plan is no number
    double delivered = 0;          // every ticket of the order, by the volume rule
    // In the total: what the orders without a plan delivered, which takes
    // nothing off what remains of the plans.
    double deliveredWithoutPlan = 0;
    std::optional<double> remaining() const {
        return planned ? std::optional<double>(*planned - (delivered - deliveredWithoutPlan)) : std::nullopt;
    }
};

struct Group {
    // What the tickets of the group have in common, as the statements compare
    // it: the production date or its month, or a text without blanks at either end.
    QStringList keys;
    qint64 tickets = 0;
    double volume = 0;    // the sum of the volumes that read as numbers
    qint64 uncounted = 0; // tickets whose 立方米 reads as no number
    OrderTotals order;    // by order; the tickets without one have the key ""
};

struct Summary {
    QString from; // yyyymmdd, both ends included, compared as text like the date search
    QString to;
    Grouping grouping = Grouping::Day;
    QList<Group> groups; // ordered by their keys; by order, the tickets without one last
    // The sums of the groups; by order, the plans and deliveries of the orders among them.
    Group total() const;
};

// The statement of a grouping; binds the start and the end date.
QString Statement(Grouping grouping);
// The numbers of a group's tickets in number order; binds the start and the
// end date, then the keys (none for every ticket of the range).
QString TicketsStatement(Grouping grouping, bool withKeys, bool uncountedOnly);

// Runs the summary of the dates from .. to (yyyymmdd). Throws DbError.
Summary Run(const Connection &conn, const QString &from, const QString &to, Grouping grouping);

// The tickets of group `group` of the summary (-1: every ticket of its
// range), only those whose volume is no number when uncountedOnly. Throws DbError.
TicketCursor Tickets(const Connection &conn, const Summary &summary, int group, bool uncountedOnly);

// How a key is shown: a date as yyyy-mm-dd, a month as yyyy-mm, an empty
// text as "（空）", and by order as "（无任务单）".
QString KeyText(Grouping grouping, const QString &key);
// A volume as shown and exported: at most three decimals, no trailing zeros.
QString VolumeText(double volume);
// The volume rounded as VolumeText shows it.
double RoundedVolume(double volume);

} // namespace DeliverySummary
