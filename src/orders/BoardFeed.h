#pragma once

#include "orders/OrderStore.h"
#include "store/DataStore.h"
#include "store/StoreChanges.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

// The rows of the dispatch board, read in a thread of their own on a
// connection of the board's own, and read again whenever the store changed
// (StoreChanges): on a server as soon as a notice arrives, on a file when
// SQLite's count of commits moved (asked every PollMs) or when told of the
// program's own commit. Each reading is one statement: the open orders of the
// days with their progress (OrderStore::OpenOrdersQuery). A store that cannot
// Readings for changes are ReadGapMs apart at the least (the program's own
// commit and 刷新 are read at once). A store that cannot
// be reached is said, tried again every RetryMs on a new connection, and read
// as soon as it answers. Nothing here waits on the board's thread.
class BoardFeed : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 500;
    static constexpr int RetryMs = 2000;
    // The least time between two readings for changes of the store: while
    // many PCs save, each board reads four times a second at most, however many
    // notices came, and leaves the server to the saves.
    static constexpr int ReadGapMs = 250;

    // What one reading found.
    struct Reading {
        bool read = false;
        QList<OrderStore::Listed> orders; // when read
        QString failure;                  // when not: why, in Chinese
        // When the statement was sent: it holds every commit before then.
        std::chrono::steady_clock::time_point started;
    };

    // `connector` opens the board's connection on the program's store.
    explicit BoardFeed(std::function<void(Connection &)> connector);
    ~BoardFeed() override;

    // Slots, called through queued calls from the board's thread.
    // The open orders planned from .. to (yyyymmdd) from now on; connects
    // and reads (the first call starts the feed).
    Q_INVOKABLE void setDays(const QString &from, const QString &to);
    // Reads now (the program's own commit, 刷新).
    Q_INVOKABLE void readNow();
    // Closes the connection; nothing is read afterwards.
    Q_INVOKABLE void stop();

Q_SIGNALS:
    void readingDone(const BoardFeed::Reading &reading);

private:
    void open();
    void read();
    void storeMayHaveChanged();
    void failed(const DbError &error);
    void watchSocket();

    std::function<void(Connection &)> connector_;
    Connection conn_{QStringLiteral("BoardConn")};
    StoreChanges changes_{conn_};
    bool connected_ = false;
    bool stopped_ = false;
    QString from_;
    QString to_;
    std::unique_ptr<QSocketNotifier> notices_;
    QTimer poll_{this};  // a file: SQLite's count of commits (a child: it moves with the feed to its thread)
    QTimer retry_{this}; // the store answered no: the next try
    QTimer gap_{this};   // a change came less than ReadGapMs after the last reading: its reading
    std::chrono::steady_clock::time_point lastRead_;
};

Q_DECLARE_METATYPE(BoardFeed::Reading)
