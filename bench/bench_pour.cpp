// The next truck of a pour on a large store: the values a box offers for a
// two-character text, and the running total of a pour, as the ticket window
// asks for them while the clerk types, against the SQLite library (with
// --server, libpq) running the best single statement for the same answer on
// the same store: the same statement on the tables the program keeps (the
// values, the pours). For scale, the best statements on the tickets alone
// (no such tables) are timed too.
//
//   bench_pour [--tickets N] [--root DIR] [--server URL] [benchmark options]
#include "BenchOptions.h"
#include "BenchReport.h"
#include "BenchServer.h"
#include "BenchStore.h"
#include "store/DeliveryVolume.h"
#include "store/TicketPours.h"
#include "store/TicketValues.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketStore.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

int ticketCount = 1000000;
QString home;
std::optional<ServerAddress> server;
sqlite3 *raw = nullptr;
PGconn *rawServer = nullptr;

void rawVolumeValue(sqlite3_context *context, int, sqlite3_value **args) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(args[0]));
    const std::optional<double> v = DeliveryVolume::ValueOfUtf8(text, sqlite3_value_bytes(args[0]));
    if (v)
        sqlite3_result_double(context, *v);
    else
        sqlite3_result_null(context);
}

// One statement through the library itself, prepared once: runs it with the
// values and reads every column of every row. Gives the number of rows.
class RawQuery {
public:
    explicit RawQuery(QString sql) {
        if (server) {
            // Planned for its values at each run, as the program's statements
            // are: a plan made once for any value reads a common piece slowly.
            int n = 0;
            for (qsizetype i = sql.indexOf(QLatin1Char('?')); i >= 0; i = sql.indexOf(QLatin1Char('?'), i))
                sql.replace(i, 1, QStringLiteral("$%1").arg(++n));
            sql_ = sql.toStdString();
        } else if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st_, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare: %s\n", sqlite3_errmsg(raw));
        }
    }
    ~RawQuery() {
        if (st_)
            sqlite3_finalize(st_);
    }
    int run(const std::vector<std::string> &values) {
        int rows = 0;
        if (server) {
            std::vector<const char *> v;
            for (const std::string &s : values)
                v.push_back(s.c_str());
            PGresult *r = PQexecParams(rawServer, sql_.c_str(), static_cast<int>(v.size()), nullptr, v.data(),
                                       nullptr, nullptr, 0);
            rows = PQntuples(r);
            for (int i = 0; i < rows; ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    benchmark::DoNotOptimize(PQgetvalue(r, i, c));
            PQclear(r);
            return rows;
        }
        for (int i = 0; i < static_cast<int>(values.size()); ++i)
            sqlite3_bind_text(st_, i + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st_) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < sqlite3_column_count(st_); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st_, c));
        }
        sqlite3_reset(st_);
        return rows;
    }

private:
    sqlite3_stmt *st_ = nullptr;
    std::string sql_;
};

// The generated ticket in the middle of the ten years: its pour is asked for.
Ticket middleTicket() {
    const int i = ticketCount / 2;
    const std::vector<std::string> texts = BenchStore::bodyTexts(i);
    Ticket t;
    t.date = QString::fromStdString(BenchStore::dateOf(i, ticketCount));
    for (int b = 2; b < Ticket::BoxCount; ++b)
        t.box(b) = QString::fromStdString(texts[b - 2]);
    return t;
}

int boxOf(const char *column) {
    return 2 + static_cast<int>(TicketStore::BodyColumns().indexOf(QLatin1String(column)));
}

struct Offer {
    const char *column;
    QString typed;
};

// The window's form asks while a new ticket is typed.
std::unique_ptr<TicketForm> newTicketForm() {
    auto form = std::make_unique<TicketForm>(BenchStore::store().data(), BenchStore::user());
    form->Load();
    form->ToolbarClick(QStringLiteral("add"));
    return form;
}

void programOffers(benchmark::State &state, const Offer &o) {
    const std::unique_ptr<TicketForm> form = newTicketForm();
    qsizetype n = 0;
    for (auto _ : state)
        n = form->Offers(boxOf(o.column), o.typed).size();
    state.counters["offers"] = static_cast<double>(n);
}

void rawOffers(benchmark::State &state, const Offer &o) {
    const TicketValues::Query offers =
        TicketValues::OffersQuery(BenchStore::store().data(), QLatin1String(o.column), o.typed, 10);
    RawQuery q(offers.sql);
    std::vector<std::string> values;
    for (const QVariant &v : offers.params)
        values.push_back(v.toString().toStdString());
    int n = 0;
    for (auto _ : state)
        n = q.run(values);
    state.counters["offers"] = n;
}

// Without a values table: the distinct values of the bodies, the most
// recently saved first.
void bodiesOnce(const Offer &o) {
    const QString sql =
        QStringLiteral("select %1 from TranSub where %2(%1, ?) > 0 group by %1"
                       " order by max(SBTime) desc, %1 desc limit 10")
            .arg(QLatin1String(o.column), server ? QStringLiteral("strpos") : QStringLiteral("instr"));
    RawQuery q(sql);
    const auto start = std::chrono::steady_clock::now();
    const int n = q.run({o.typed.toStdString()});
    std::printf(
        "  %s \"%s\" over the ticket bodies alone: %.1f ms (%d values)\n", o.column, qPrintable(o.typed),
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(), n);
}

// Typing the volume of a truck of a known pour: the proposal follows each key.
void programTotal(benchmark::State &state) {
    const std::unique_ptr<TicketForm> form = newTicketForm();
    const Ticket t = middleTicket();
    form->setDate(t.productionDate());
    for (const int b : {8, 9, 10})
        form->setText(b, t.box(b));
    bool odd = false;
    for (auto _ : state) {
        form->setText(7, (odd = !odd) ? QStringLiteral("12") : QStringLiteral("10"));
        benchmark::DoNotOptimize(form->text(16));
    }
    state.counters["total"] = form->text(16).toDouble();
}

// The best single statement for the same answer: the pour's row, as the
// program reads it.
void rawTotal(benchmark::State &state) {
    RawQuery q(
        QStringLiteral("select %1 from TicketPours p where %2")
            .arg(TicketPours::Columns(QStringLiteral("p")), TicketPours::JoinCondition(QStringLiteral("p"))));
    const Ticket t = middleTicket();
    const TicketPours::Pour pour = TicketPours::Of(t.date, t.contractor, t.site, t.buildingPart);
    const std::vector<std::string> values{pour.day.toStdString(), pour.contractor.toStdString(),
                                          pour.site.toStdString(), pour.part.toStdString()};
    for (auto _ : state)
        q.run(values);
}

// For scale: the same total from the tickets of the day alone (no table of
// the pours), each by its first body, summed by the store.
void totalFromTheTickets() {
    QString sql = QStringLiteral(
        "select count(*), sum(VolumeValue(s.lfm)), count(*) - count(VolumeValue(s.lfm))"
        " from TranMain m join TranSub s"
        " on s.rowid = (select min(b.rowid) from TranSub b where b.SBNO = m.SBNO)"
        " where m.SBDate = ? and trim(coalesce(s.sgdw, ''), ' 　') = ?"
        " and trim(coalesce(s.gdmc, ''), ' 　') = ? and trim(coalesce(s.sgbw, ''), ' 　') = ?");
    if (server)
        sql.replace(QStringLiteral("rowid"), QStringLiteral("ctid"));
    RawQuery q(sql);
    const Ticket t = middleTicket();
    const auto start = std::chrono::steady_clock::now();
    q.run({t.date.toStdString(), t.contractor.toStdString(), t.site.toStdString(),
           t.buildingPart.toStdString()});
    std::printf("  running total over the tickets of the day alone: %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    BenchOptions options(argc, argv, {"--tickets", "--root", "--server"});
    std::vector<char *> &rest = options.rest();
    const QString root = options.text("--root", QStringLiteral("/tmp/vorlane-bench"));
    ticketCount = options.number("--tickets", ticketCount);
    if (options.has("--server"))
        server = BenchServer::address(options.text("--server"));
    if (server) {
        BenchServer::prepare(*server, ticketCount);
        home = BenchServer::homeFor(root, *server);
    } else {
        std::printf("preparing a store of %d tickets below %s ...\n", ticketCount, qPrintable(root));
        home = BenchStore::prepare(root, ticketCount);
    }
    const auto opening = std::chrono::steady_clock::now();
    if (!BenchStore::openHome(home)) // gives an older store its values tables
        return 1;
    std::printf("store opened in %.1f s (a store without the values tables gets them filled)\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count());
    DeliveryVolume::Install(BenchStore::store().data());
    if (server) {
        rawServer = BenchServer::openRaw(*server);
    } else {
        raw = BenchStore::openRaw(home);
        sqlite3_create_function_v2(raw, "VolumeValue", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   rawVolumeValue, nullptr, nullptr, nullptr);
    }
    const RecordSet kept = BenchStore::store().data().open(
        QStringLiteral("select Box, count(*) as n from TicketValues group by Box order by Box"));
    std::printf("values kept:");
    for (RecordSet r = kept; !r.eof(); r.moveNext())
        std::printf(" %s %d", qPrintable(r.value(QStringLiteral("Box")).toString()),
                    r.value(QStringLiteral("n")).toInt());
    std::printf("\n");

    // 工地名称: a middle word found in every site; 车号 (100,000 trucks):
    // texts of one and two characters that many hold, and that none holds.
    const Offer offers[] = {
        {"gdmc", QStringLiteral("花园")}, {"ch", QStringLiteral("1")},
        {"ch", QStringLiteral("京")}, // one character none holds: every value is read
        {"ch", QStringLiteral("A1")},     {"ch", QStringLiteral("京B")},
    };
    std::printf("for scale, the best single statement without the values table:\n");
    for (const Offer &o : offers)
        bodiesOnce(o);
    totalFromTheTickets();

    BenchReport::Pairs pairs(server ? "libpq" : "sqlite");
    for (const Offer &o : offers)
        pairs.add(
            std::string("type-ahead ") + o.column + " \"" + o.typed.toStdString() + "\"",
            [o](benchmark::State &s) { programOffers(s, o); }, [o](benchmark::State &s) { rawOffers(s, o); });
    pairs.add("running total of a pour", programTotal, rawTotal);
    const int rc = pairs.run(rest);
    if (raw)
        sqlite3_close(raw);
    if (rawServer)
        PQfinish(rawServer);
    BenchStore::store().release();
    return rc;
}
