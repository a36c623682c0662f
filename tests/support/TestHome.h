#pragma once

#include "store/DataStore.h"
#include "store/ProgramStore.h"
#include "store/UserSession.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A fresh program home for one test case: VORLANE_HOME points at a new empty
// folder while the object lives. It holds the case's own program store (the
// connections the application would own) and user session, which the case
// hands to the classes it builds, so cases never see each other's data. When the
// tests run against a server (TestStore), the home's login.ini names a fresh
// database of its own that holds the tables and first rows.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome &) = delete;
    TestHome &operator=(const TestHome &) = delete;

    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    QString storeFile() const { return file(QStringLiteral("rpt/ERP.MDB")); }
    // The server database of the case; empty when the tests use the file.
    const ServerAddress &server() const { return server_; }
    // Opens another connection to the same store, as another PC would.
    void connect(Connection &conn) const;
    // Opens the connection on a second store with the tables and first rows
    // of a new one: another file in this home, or another server database.
    void openAnotherStore(Connection &conn) const;

    // ProgramStore::open in this home (creating the store); empty text on success.
    QString openStore();

    // The program's connections in this home, and the user logged in.
    ProgramStore store;
    UserSession user;
    Connection &conn() { return store.data(); }

    // The home of the case now running: the one made last of those alive.
    static TestHome &current();

    // Adds a user with the given stored password value (null for none).
    void addUser(const QString &id, const QString &name, const QVariant &storedPassword);
    QVariant storedPassword(const QString &id) const;

private:
    QTemporaryDir dir_;
    TestHome *previous_ = nullptr;
    QByteArray previousHome_;
    ServerAddress server_;
};

// The current case's store, connections and user, for the helpers and tests
// that write straight into the open store.
inline ProgramStore &testStore() {
    return TestHome::current().store;
}
inline Connection &testConn() {
    return TestHome::current().store.data();
}
inline Connection &testReports() {
    return TestHome::current().store.reports();
}
inline UserSession &testUser() {
    return TestHome::current().user;
}

QByteArray readBytes(const QString &file);
void writeBytes(const QString &file, const QByteArray &bytes);
