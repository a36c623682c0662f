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
    // Writes the values of fields 1.. to the record of that id; false when
    // there is no such record. Throws DbError.
    bool correct(const QString &id, const QVariantList &values) const;
    // Deletes the row of that id, when there is one. Throws DbError.
    void remove(const QString &id) const;

private:
    QStringList valueColumns() const;

    const Connection &conn_;
    const ListDefinition &definition_;
};
