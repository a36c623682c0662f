/*
 * Packs the found numbers into one UTF-8 buffer and marks their boundaries in an offset list that
 * starts with 0. Two numbers of eight bytes give offsets 0, 8, 16, so number 1 is bytes 8 to 15.
 * The position runs from -1 to the count, one step beyond either end.
 */
#include "tickets/TicketCursor.h"

#include "store/DataStore.h"

TicketCursor TicketCursor::select(const Connection &conn, const QString &sql, const QVariantList &params) {
    RowStream rows = conn.stream(sql, params);
    TicketCursor cursor;
    // Set even when no row follows: an empty result is open, and moving in it does not throw.
    cursor.open_ = true;
    while (rows.next()) {
        cursor.texts_.append(rows.utf8(0));
        cursor.offsets_.append(static_cast<quint32>(cursor.texts_.size()));
    }
    cursor.texts_.squeeze();
    cursor.offsets_.squeeze();
    return cursor;
}

void TicketCursor::requireOpen() const {
    if (!open_)
        throw DbError(0, QStringLiteral("还没有查询送货单，请先点“查询”找出要看的送货单。"));
}

void TicketCursor::moveFirst() {
    requireOpen();
    pos_ = 0;
}

void TicketCursor::moveLast() {
    requireOpen();
    // With no numbers this gives -1, which bof() reports.
    pos_ = count() - 1;
}

void TicketCursor::moveNext() {
    requireOpen();
    if (pos_ < count())
        ++pos_;
}

void TicketCursor::movePrevious() {
    requireOpen();
    if (pos_ >= 0)
        --pos_;
}

QString TicketCursor::numberAt(int index) const {
    const quint32 start = offsets_.at(index);
    return QString::fromUtf8(texts_.constData() + start, offsets_.at(index + 1) - start);
}

QString TicketCursor::currentNumber() const {
    requireOpen();
    if (bof() || eof())
        throw DbError(0, QStringLiteral("没有当前送货单。"));
    return numberAt(pos_);
}

qsizetype TicketCursor::memoryUsed() const {
    return texts_.capacity() + offsets_.capacity() * qsizetype(sizeof(quint32));
}
