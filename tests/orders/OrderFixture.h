#pragma once

#include "StoredTickets.h"
#include "TestHome.h"
#include "orders/Order.h"

#include <QString>
#include <QVariant>

// Orders and the tickets delivered against them, written straight into the
// open store (testConn()), as another PC's program would have left them.
namespace OrderFixture {

// An order as a clerk types it: the pour's fields named after the site.
inline Order typed(const QString &site, const QString &volume = QStringLiteral("30"),
                   const QString &date = QStringLiteral("20261215"),
                   const QString &time = QStringLiteral("08:30")) {
    Order o;
    for (QString &f : o.fields)
        f = QString(QLatin1String(""));
    o[Order::Contract] = QStringLiteral("HT-2026-") + site.right(2);
    o[Order::Contractor] = QStringLiteral("城建三公司");
    o[Order::Site] = site;
    o[Order::DeliveryPlace] = site + QStringLiteral("东门");
    o[Order::BuildingPart] = QStringLiteral("3号楼二层楼板");
    o[Order::Grade] = QStringLiteral("C30");
    o[Order::Aggregate] = QStringLiteral("5-25");
    o[Order::Cement] = QStringLiteral("P.O42.5");
    o[Order::Slump] = QStringLiteral("180±20");
    o[Order::Admixture] = QStringLiteral("泵送剂");
    o[Order::PourMethod] = QStringLiteral("泵送");
    o[Order::MixSheet] = QStringLiteral("PB-0301");
    o[Order::PlannedVolume] = volume;
    o[Order::PlannedDate] = date;
    o[Order::PlannedTime] = time;
    o[Order::Contact] = QStringLiteral("王工");
    o[Order::Phone] = QStringLiteral("13800000000");
    o[Order::Remark] = QStringLiteral("");
    return o;
}

// An order row as another program may have written it.
inline void storeOrder(const QString &number, const QString &site, const QVariant &planned,
                       const QString &date, const QString &time, const QString &state) {
    testConn().execute(
        QStringLiteral("insert into PourOrder (OrderNo, sgdw, gdmc, PlannedVolume, PlannedDate, "
                       "PlannedTime, State) values (?, ?, ?, ?, ?, ?, ?)"),
        {number, QStringLiteral("城建三公司"), site, planned, date, time, state});
}

// A ticket of the order (null: of none) with one body: its site, 立方米 and 发车时间.
inline void storeTruck(const QString &number, const QVariant &order, const QString &site,
                       const QVariant &volume, const QString &departure = QString(),
                       const QString &date = QStringLiteral("20261215")) {
    storeTicket({.number = number,
                 .date = date,
                 .bodies = {QVariantMap{{QStringLiteral("gdmc"), site},
                                        {QStringLiteral("lfm"), volume},
                                        {QStringLiteral("fcsj"), departure}}},
                 .order = order});
}

} // namespace OrderFixture
