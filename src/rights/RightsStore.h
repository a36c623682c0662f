#pragma once

#include "rights/AdminGuard.h"
#include "rights/FunctionRight.h"
#include "store/DataStore.h"

#include <QList>
#include <QStringList>

#include <functional>

// The rights of the users as the rights window reads and writes them: the
// catalogue of functions (AccInfo), each user's rights (UserAcc), and the
// departments and users to choose from, over the connection handed in.
// Every value is bound.
class RightsStore {
public:
    explicit RightsStore(const Connection &conn);

    const Connection &connection() const { return conn_; }

    // The column of UserAcc that holds a right's flag (FunSrch, ...).
    static QString flagColumn(Right right);

    // Each department as its id, a blank and its name, as stored. Throws DbError.
    QStringList departmentEntries() const;
    // Each user of the department as its id, a blank and its name. Throws DbError.
    QStringList usersOf(const QString &deptId) const;

    // The functions of the module in the catalogue, ordered by name, none
    // of the five granted. Throws DbError.
    QList<FunctionRight> functions(const QString &module) const;
    // The stored rights of the user in the module, ordered by function name,
    // with the names and groups as stored. Throws DbError.
    QList<FunctionRight> rightsOf(const QString &userId, const QString &module) const;

    // Runs the writes as AdminGuard allows them (one transaction; see AdminGuard::Write).
    AdminGuard::Verdict guardedWrite(const std::function<void()> &writes) const;
    // Inside guardedWrite: removes the user's rights of the module, or all of them.
    void removeRights(const QString &userId, const QString &module) const;
    void removeAllRights(const QString &userId) const;
    // Inside guardedWrite: stores a right of the user, its flags as "1" and
    // "0" (a foreign flag as it was read) and FunShow when any is granted.
    void addRight(const QString &userId, const FunctionRight &right) const;
    // Inside guardedWrite: gives the target user every right of the source user.
    void copyRights(const QString &targetId, const QString &sourceId) const;

private:
    const Connection &conn_;
};
