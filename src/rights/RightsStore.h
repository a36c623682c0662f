#pragma once

#include "rights/AdminGuard.h"
#include "store/DataStore.h"

#include <QList>
#include <QStringList>
#include <QVariantList>

#include <functional>

// The rights of the users as the rights window reads and writes them: the
// catalogue of functions (AccInfo), each user's rights (UserAcc), and the
// departments and users to choose from, over the connection handed in.
// Every value is bound.
class RightsStore {
public:
    explicit RightsStore(const Connection &conn);

    const Connection &connection() const { return conn_; }

    // The columns of a right, as stored and in the grid's order (columns 1 to 10).
    static const QStringList &RightColumns();

    // Each department as its id, a blank and its name, as stored. Throws DbError.
    QStringList departmentEntries() const;
    // Each user of the department as its id, a blank and its name. Throws DbError.
    QStringList usersOf(const QString &deptId) const;

    // The functions of the module, ordered by name: FunCode, FunName,
    // MModule, MType, MTypeName of each. Throws DbError.
    QList<QStringList> functions(const QString &module) const;
    // The stored rights of the user in the module, ordered by function name:
    // the RightColumns() texts of each. Throws DbError.
    QList<QStringList> rightsOf(const QString &userId, const QString &module) const;

    // Runs the writes as AdminGuard allows them (one transaction; see AdminGuard::Write).
    AdminGuard::Verdict guardedWrite(const std::function<void()> &writes) const;
    // Inside guardedWrite: removes the user's rights of the module, or all of them.
    void removeRights(const QString &userId, const QString &module) const;
    void removeAllRights(const QString &userId) const;
    // Inside guardedWrite: stores a right of the user, the RightColumns()
    // values followed by FunShow.
    void addRight(const QString &userId, const QVariantList &values) const;
    // Inside guardedWrite: gives the target user every right of the source user.
    void copyRights(const QString &targetId, const QString &sourceId) const;

private:
    const Connection &conn_;
};
