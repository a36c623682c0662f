#pragma once

#include "masterdata/ListDefinition.h"
#include "store/DataStore.h"

#include <QStringList>
#include <QVariantList>

// The rows of a list window's table (UserInfo or DeptInfo, as its
// ListDefinition names them) and the departments its drop-down offers, over
// the connection handed in. Every value is bound; only the definition's
// table and column names are written into the statements.
class ListStore {
public:
    ListStore(const Connection &conn, const ListDefinition &definition);

    const Connection &connection() const { return conn_; }

    // Each department as its id, a blank and its name, in id order. Throws DbError.
    QStringList departmentEntries() const;
    // The name of the department with that id; empty text when there is none. Throws DbError.
    QString departmentName(const QString &id) const;

    // The whole table, ordered by id. Throws DbError.
    RecordSet list() const;
    // The rows whose column lies between the two texts (compared as text,
    // both ends included), ordered by id. Throws DbError.
    RecordSet search(const QString &column, const QString &from, const QString &to) const;

    // Adds the record of that id with the values of fields 1.. of the
    // definition, in one transaction; false (nothing written) when the id is
    // taken. Throws DbError.
    bool add(const QString &id, const QVariantList &values) const;
    // What became of a correction or a delete of a record as it was shown.
    enum class Written {
        Done,
        Changed, // the record holds other values than those shown: nothing was written
        Gone,    // there is no such record
    };
    // Writes the values of fields 1.. to the record of that id, only while
    // it still holds the values it was shown with (`shown`, fields 1.. as
    // stored, empty text for null): compared and written by one statement,
    // so that another program's correction in between is never undone.
    // Throws DbError.
    Written correct(const QString &id, const QVariantList &values, const QStringList &shown) const;
    // Deletes the row of that id, only while it still holds `shown`; Gone
    // when there is none. Throws DbError.
    Written remove(const QString &id, const QStringList &shown) const;
    // The stored values of fields 1.. of the record of that id (empty text
    // for null); none when there is no such record. Throws DbError.
    QStringList values(const QString &id) const;

private:
    QStringList valueColumns() const;
    // The condition that the record of an id still holds the values shown, and its values.
    QString unchanged() const;
    Written notWritten(const QString &id) const;

    const Connection &conn_;
    const ListDefinition &definition_;
};
