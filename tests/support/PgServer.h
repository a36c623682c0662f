#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// A PostgreSQL server of the test program's own, in a temporary folder, run
// by an unprivileged user (the system user postgres when the tests run as
// root), listening on port 5432 of a loopback address of its own (the port
// the PostgreSQL ODBC driver uses when the connection text names none), or,
// when any port will do, on a free port of its own (a server of the system
// that listens on every address holds 5432 of all of them).
//
// start() also gives the process an ODBC configuration of its own
// (ODBCSYSINI) in which the driver name "SQL Server" stands for the
// PostgreSQL ODBC driver; it must run before the first ODBC connection.
class PgServer {
public:
    PgServer() = default;
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // The superuser is `user` with `password`. False and why in error().
    bool start(const QString &user, const QString &password, bool anyPort = false);
    // Ends the server at once, as a crash or a power cut would.
    void stop();
    // Starts a stopped server again on the same address with the same data.
    bool startAgain();
    bool isRunning() const { return server_.state() != QProcess::NotRunning; }
    QString error() const { return error_; }

    // The loopback address and port the server listens on.
    QString host() const { return host_; }
    int port() const { return port_; }

    // Runs statements as the superuser (no values in them). False and why in error().
    bool run(const QStringList &statements);

    // A loopback address of the 127.0.0.0/8 block other than 127.0.0.1.
    static QString randomLoopbackAddress();

private:
    bool configureOdbc();
    bool initialise();
    bool launch(bool sameAddress = false);

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess server_;
    QString binDir_;
    QString user_;
    QString password_;
    QString host_;
    int port_ = 5432;
    bool anyPort_ = false;
    QString error_;
    unsigned runAsUid_ = 0;
    unsigned runAsGid_ = 0;
    bool dropPrivileges_ = false;
};
