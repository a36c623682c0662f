#pragma once

#include "tickets/Ticket.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Connection;

// What became of a ticket after it was first saved: the versions its
// corrections replaced (TranHist) and every time it was printed (TranPrint).
// A correction keeps the ticket as it was, whole, in the correction's own
// transaction (TicketStore::correct); rows are only ever added.
class TicketHistory {
public:
    // One state of a ticket: the first is the ticket as it was first saved,
    // the last the ticket as it is stored now.
    struct Version {
        int number = 0;  // 1, 2, ...; 0: not known, or no such ticket
        QString savedAt; // yyyy-MM-dd HH:mm:ss
        QString savedBy; // the user who saved this state
        Ticket ticket;
    };
    // A field that differs between two versions.
    struct Change {
        QString field; // the caption: "生产日期", "混凝土标号", ...
        QString before;
        QString after;
    };
    // One print of the ticket.
    struct Print {
        int copy = 0; // 1 the first print, 2 the first copy, ...
        QString printedAt;
        QString printedBy;
        QString printer;
        int version =
            0; // the version put on paper (Version::number); 0: not known (journalled before it was kept)
        QString code; // the signed text its code held; empty: printed without a code
    };

    // A line of the history window and of its report.
    struct Row {
        QString kind; // "修改", "新增" or "打印"
        QString at;
        QString who;
        QString item;   // the field changed; "第2次" for a print
        QString before; // the field's text before
        QString after;  // its text after; the printer for a print
        QString code;   // a print's: what its code held
        QStringList cells() const { return {kind, at, who, item, before, after}; }
    };
    // The versions as the window lists them, newest first: for each
    // correction a line for each field it changed, then the first save.
    static QList<Row> VersionRows(const QList<Version> &versions);
    // The prints, newest first; each names the version it put on paper
    // (before: "第1次修改后的内容（2026-12-15 10:15:00 李四）"), found among
    // the versions, and what its code held (code: the signed text, or
    // "（无二维码）").
    static QList<Row> PrintRows(const QList<Print> &prints, const QList<Version> &versions);

    explicit TicketHistory(const Connection &conn) : conn_(conn) {}

    // Inside a correction's transaction, before the ticket is written anew:
    // keeps the stored ticket as its next version. One statement; on a
    // server it goes with the correction's other writes. Throws DbError.
    void keepStoredVersion(const QString &number) const;

    // Every version of a ticket, oldest first, the stored ticket last. Empty
    // when there is no such ticket. Throws DbError.
    QList<Version> versions(const QString &number) const;
    // The fields whose texts differ, in the window's order (the production
    // date after the company).
    static QList<Change> changes(const Ticket &before, const Ticket &after);

    // The copy number the next print of the ticket will have. Throws DbError.
    int nextCopy(const QString &number) const;
    // Records a print of a version of the ticket that reached the printer,
    // as the next copy; gives its copy number (the one nextCopy gave, unless
    // another PC printed the ticket meanwhile). Throws DbError.
    int recordPrint(const QString &number, int version, const QString &user, const QString &printer,
                    const QDateTime &at) const;
    // Records a print about to go on paper under the copy number given, with
    // the signed text its code holds (empty for none): false, and nothing
    // recorded, when that copy is journalled already (another PC took the
    // number meanwhile). Throws DbError for any other failure.
    bool recordPrintAs(const QString &number, int copy, int version, const QString &user,
                       const QString &printer, const QDateTime &at, const QString &code) const;
    // Takes back the record of a copy that never reached the paper. Throws DbError.
    void withdrawPrint(const QString &number, int copy) const;
    // The prints of a ticket, first print first. Throws DbError.
    QList<Print> prints(const QString &number) const;

    // Whether the user may see a ticket's history: the 查询 right of the
    // ticket function (打印送货). Throws DbError.
    bool openTo(const QString &userId) const;

    // What a copy carries on its paper: "补打 第2次 2026-12-16 14:05"; empty
    // text for the first print, which looks as the paper always did.
    static QString ReprintMark(int copy, const QDateTime &at);

private:
    const Connection &conn_;
};
