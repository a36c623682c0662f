#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

// Store files for the tests of the store's check, copies and restore.

// Writes `count` tickets (head and one body row each) into the open store
// (testConn()) in one transaction, numbered from `first`.
void fillTickets(int count, int first = 1);

// Writes `count` tickets (head and one body row each, numbered from 1) into
// the open store file in one statement each: a store of many megabytes in a
// moment. Embedded store only.
void fillManyTickets(int count);

// The number of ticket heads in a store file, read through a connection of
// its own; -1 when it cannot be read.
int ticketsIn(const QString &file);

// The ways a store file is found spoiled.
enum class Spoil {
    OverwrittenInTheMiddle, // pages in the middle of the file hold other bytes
    CutShort,               // the second half of the file is gone
    Emptied,                // replaced by a file of no bytes
    Replaced,               // replaced by a text file
};
void spoil(const QString &file, Spoil how);

// What another program, a person or the disk does to a store file while a
// program has it open.
enum class Alteration {
    OverwrittenInTheMiddle, // two pages in the middle get other bytes, in place
    OverwrittenAtTheStart,  // so does the first page
    OlderCopyWrittenOver,   // an older copy of the store written over it, in place
    OtherStoreWrittenOver,  // another store (saved to more often) written over it, in place
    CutShort,               // cut to half its length
    ReplacedByAnother,      // another file renamed into its place
    Deleted,
};
// `older` is the older copy's bytes, `other` the other store's.
void alter(const QString &file, Alteration how, const QByteArray &older, const QByteArray &other);
// Another store file with the tables, saved to many times (its change counter
// beyond the test's store): its bytes.
QByteArray otherStoreBytes(const QString &folder);

// Leaves a store whose quick check passes but whose full check fails: a
// ticket is added while the unique number index is not kept, so the index
// lacks its row.
void breakNumberIndex(const QString &file);

// Overwrites one page of a store file that holds rows of the table, one
// from the middle of those pages: damage that only a check reading every
// page of the table finds.
void spoilPageOf(const QString &file, const QString &table);

// The names of the files in a folder, sorted.
QStringList filesIn(const QString &folder);

// The files of a folder by name, each with a hash of its bytes: to see that
// nothing in the folder changed.
QMap<QString, QByteArray> folderState(const QString &folder);

// Runs the event loop, as the program does, until `done` holds; false when it
// did not within the time.
bool spinUntil(const std::function<bool()> &done, int timeoutMs = 30000);
