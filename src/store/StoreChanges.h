#pragma once

#include <QString>
#include <QStringList>

class Connection;

// Tells a view of the store (the dispatch board) that what it shows may have
// changed, without reading the tables. On a server, the tables of the
// tickets and the orders have triggers that notify a channel whenever a
// unit that wrote them commits (one notice a unit, however many rows it
// wrote), and the view's own connection listens to it: the notice arrives on
// the connection's socket at once. On a file, SQLite counts the commits of
// the other connections to it (PRAGMA data_version: the change counter in the
// file's first page, read without a table); the view asks now and then.
class StoreChanges {
public:
    // The channel of the notices; a name of the program's own.
    static QString Channel() { return QStringLiteral("vorlane_changes"); }
    // The tables whose writes notify.
    static const QStringList &NotifyingTables();
    // On a server: the function the triggers run, created or replaced.
    static QString ServerFunction();
    // On a server: the trigger of one of the tables, and its name.
    static QString TriggerName(const QString &table);
    static QString TriggerStatement(const QString &table);

    // Watches the store of the connection, which stays open while this lives.
    explicit StoreChanges(const Connection &conn) : conn_(conn) {}

    // Begins to watch the open connection (a server: listens, also after
    // the connection is made anew). Throws DbError.
    void start();
    // Whether anything was committed since the last call (or start()): the
    // notices that arrived, or SQLite's count. Throws DbError when the
    // connection is lost.
    bool changed();
    // The socket to wait on for notices; -1 when changed() has to be asked
    // now and then (a file).
    int socket() const;

private:
    qint64 dataVersion() const;

    const Connection &conn_;
    qint64 version_ = -1;
};
