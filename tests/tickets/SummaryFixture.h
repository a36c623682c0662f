#pragma once

#include "StoredTickets.h"

#include <QList>
#include <QPair>
#include <QVariantMap>

#include <cmath>

// Twelve tickets around December 2026 whose totals are known, written
// straight into the open store: volumes as clerks type them, texts with
// blanks around them, a head without a body, a ticket with two body rows.
//
// December 2026: 10 tickets, 49 m3 summed, 4 whose 立方米 is no number
// (00000005 "半车", 00000007 "", 00000008 "8/9", 00000009 without a body).
inline void storeSummaryFixture() {
    const auto body = [](const QString &company, const QString &site, const QString &grade,
                         const QString &volume) {
        return QVariantMap{{QStringLiteral("sgdw"), company},
                           {QStringLiteral("gdmc"), site},
                           {QStringLiteral("hnid"), grade},
                           {QStringLiteral("lfm"), volume}};
    };
    const QString cj = QStringLiteral("城建三公司"), hj = QStringLiteral("华建集团");
    const QString yg = QStringLiteral("阳光花园"), bj = QStringLiteral("滨江一号");
    const QString c25 = QStringLiteral("C25"), c30 = QStringLiteral("C30"), c35 = QStringLiteral("C35");
    const auto ticket = [](int n, const char *date, QList<QVariantMap> bodies) {
        StoredTicket t;
        t.number = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
        t.date = QString::fromLatin1(date);
        t.bodies = std::move(bodies);
        storeTicket(t);
    };
    ticket(1, "20261130", {body(cj, yg, c30, QStringLiteral("10"))});
    ticket(2, "20261201", {body(cj, yg, c30, QStringLiteral("12"))});
    ticket(3, "20261201", {body(cj, yg, c35, QStringLiteral("8.5方"))});
    ticket(4, "20261201", {body(cj, bj, c30, QStringLiteral("１２"))});
    ticket(5, "20261202", {body(hj, bj, c30, QStringLiteral("半车"))});
    ticket(6, "20261202", {body(hj, bj, c25, QStringLiteral("6 m3"))});
    ticket(7, "20261215", {body(hj, QStringLiteral(" 滨江一号　"), c25, QString(QLatin1String("")))});
    ticket(8, "20261231", {body(cj, yg, c30, QStringLiteral("8/9"))});
    ticket(9, "20261231", {});
    ticket(10, "20270101", {body(cj, yg, c30, QStringLiteral("5"))});
    // Two body rows: the first is the one the ticket window shows and the one summed.
    ticket(11, "20261215",
           {body(hj, bj, c30, QStringLiteral("7")), body(cj, yg, c30, QStringLiteral("100"))});
    ticket(12, "20261220",
           {body(QStringLiteral("=1+2"), QStringLiteral("东区,\"B\"栋\n二期"), c30,
                 QStringLiteral("3.5立方米"))});
}

// Texts of 立方米 as clerks type them, with the volume each stands for (NaN:
// no volume, counted under 未计数量): plain decimal numbers, with or without
// a unit, count; signs and exponents do not.
inline QList<QPair<QString, double>> volumeCases() {
    const double none = std::nan("");
    const struct {
        const char *text;
        double volume;
    } cases[] = {
        {"12", 12},         {"12.5", 12.5},   {" 12 ", 12},        {"1 2", 12},    {"12\t", 12},
        {"12\n方", 12},     {"８", 8},        {"１２．５", 12.5},  {"12方", 12},   {"12 方", 12},
        {"12立方", 12},     {"12立方米", 12}, {"１２ 立方米", 12}, {"12m3", 12},   {"12M3", 12},
        {"12m³", 12},       {"12㎥", 12},     {"１２ｍ３", 12},    {".5", 0.5},    {"5.", 5},
        {"0", 0},           {"7.25　", 7.25}, {" 8 ", 8},          {"-2", none},   {"+3", none},
        {"-5", none},       {"-0", none},     {"-12方", none},     {"1e1", none},  {"1e3", none},
        {"1E3", none},      {"12.5e0", none}, {"1e3方", none},     {"0x10", none}, {"--5", none},
        {"", none},         {"   ", none},    {"半车", none},      {"8/9", none},  {"约12", none},
        {"12吨", none},     {"12方多", none}, {"12m", none},       {"m3", none},   {".", none},
        {"1e400", none},    {"1,200", none},  {"12e", none},       {"十二", none}, {"5e方", none},
        {"12 m3 方", none}, {"方12", none},   {"=12", none},
    };
    QList<QPair<QString, double>> list;
    for (const auto &c : cases)
        list << qMakePair(QString::fromUtf8(c.text), c.volume);
    // Longer than a ticket box holds (older stores, other programs).
    list << qMakePair(QStringLiteral("1") + QString(199, QLatin1Char('0')), 1e199);
    list << qMakePair(QString(300, QLatin1Char(' ')) + QStringLiteral("12m3"), 12.0);
    list << qMakePair(QString(200, QLatin1Char('1')) + QStringLiteral("x"), none);
    return list;
}
