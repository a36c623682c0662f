#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

class Connection;

// The browsing cursor of the ticket window: the numbers of the ticket heads a
// search (TicketStore::search) found, in number order, fixed when the search
// ran. Only the numbers are kept (compactly, a few bytes each); a ticket's
// rows are read when it is shown. Like a record set it has a position with a beginning flag (before
// the first number) and an end flag (after the last one).
class TicketCursor {
public:
    // The numbers that a statement gives in its first column, in its order
    // (a search's heads, or another window's choice of heads, in number
    // order). Throws DbError.
    static TicketCursor select(const Connection &conn, const QString &sql, const QVariantList &params);

    bool isOpen() const { return open_; }
    int count() const { return static_cast<int>(offsets_.size()) - 1; }
    int position() const { return pos_; }
    bool bof() const { return pos_ < 0 || count() <= 0; }
    bool eof() const { return pos_ >= count(); }

    // Moving an unopened cursor throws DbError.
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // The number at a position (0 .. count-1), and at the current one (throws
    // DbError when there is no current row).
    QString numberAt(int index) const;
    QString currentNumber() const;

    // Bytes held for the numbers.
    qsizetype memoryUsed() const;

private:
    void requireOpen() const;
    bool open_ = false;
    QByteArray texts_;            // the numbers, one after the other, UTF-8
    QVector<quint32> offsets_{0}; // where each number starts; one more entry than numbers
    int pos_ = 0;
};
