#pragma once

#include "tickets/Ticket.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The journal of saved tickets beside a store file (rpt/ERP.MDB.saved): every
// new ticket and every correction that a save stored is appended, whole and
// synced to the disk, before the clerk is told that it was saved. When the
// store file is damaged, the restore puts a copy in its place and replays the
// journal onto it (TicketStore::replay), so that no confirmed ticket is lost.
// Only a store file has one: a server keeps its own log of what it committed.
//
// One line a save: the save as JSON, a tab and the line's CRC-32, so that a
// line cut short by a power failure or spoiled on the disk is known and left
// out. Programs on the same store append under a lock of the file.
class TicketJournal {
public:
    struct Entry {
        bool added = true; // a new ticket; else a correction
        Ticket ticket;     // as stored: number, production date, company, the body
        QString user;      // who saved it (the maker of a new ticket, else the editor)
        QString savedAt;   // the time the save wrote (yyyy-MM-dd HH:mm:ss)
        QDateTime when() const;
        bool operator==(const Entry &other) const = default;
    };

    // The journal of the store file.
    static QString FileFor(const QString &storeFile);

    // Appends the entry, on the disk before this returns. False and why (in
    // Chinese) when it could not be written whole; the journal then holds
    // what it held before.
    static bool Append(const QString &journal, const Entry &entry, QString *why);

    // Every whole entry, oldest first; `spoiled` counts the lines left out.
    static QList<Entry> Read(const QString &journal, int *spoiled = nullptr);
    // The last whole entry, read from the end of the file; none when the
    // journal holds none.
    static std::optional<Entry> Last(const QString &journal);
    // The entries saved at `when` or later and the last whole entry, oldest
    // first, read from the end of the file; every entry when `when` is not
    // valid. Lines come in the order of their times, give or take the
    // moment between two programs' commits and their lines: a minute
    // before `when` is read as well.
    static QList<Entry> Since(const QString &journal, const QDateTime &when);

    // Drops the entries saved before `when`, under the lock, the rest kept
    // whole (written anew and renamed into place). False and why when it
    // could not; the journal is then unchanged.
    static bool DropBefore(const QString &journal, const QDateTime &when, QString *why);

    // One entry as a line of the journal, and back (none for a spoiled line).
    static QByteArray Line(const Entry &entry);
    static std::optional<Entry> FromLine(QByteArrayView line);
};
