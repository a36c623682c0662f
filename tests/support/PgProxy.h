#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A TCP proxy between the program and a PostgreSQL server, in a thread of its
// own, that can end a connection at the commit of a save as a broken network
// would: before the COMMIT reaches the server, after the server has
// committed and before its answer comes back, or right after that answer. It reads the PostgreSQL
// protocol of what the client sends (the tests turn TLS off: PGSSLMODE).
class PgProxy {
public:
    enum class Cut {
        None,
        BeforeCommit, // the COMMIT and whatever follows it never reach the server
        AfterCommit,  // the server commits; its answer never comes back
        // The server's answer to the COMMIT comes back, and nothing after it:
        // a grouped commit's wait for the server's disk is never answered.
        AfterCommitAnswer,
    };

    // Listens on a free port of 127.0.0.1 and forwards to the server.
    PgProxy(const QString &serverHost, int serverPort);
    ~PgProxy();
    PgProxy(const PgProxy &) = delete;
    PgProxy &operator=(const PgProxy &) = delete;

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }

    // The next COMMIT sent through the proxy ends its connection so.
    void cutAtNextCommit(Cut how);
    // Whether that cut has happened.
    bool cut() const { return cutDone_; }
    // While refusing, a new connection is closed at once, as by a server
    // that cannot be reached.
    void setRefusing(bool refusing) { refusing_ = refusing; }

private:
    struct Link;
    void run();
    void accept();
    // Reads what the side has sent and forwards it; false when the link ends.
    bool fromClient(Link &link);
    bool fromServer(Link &link);

    QString serverHost_;
    int serverPort_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stopping_{false};
    std::atomic<Cut> cutAt_{Cut::None};
    std::atomic<bool> cutDone_{false};
    std::atomic<bool> refusing_{false};
    std::unique_ptr<std::thread> thread_;
    std::vector<std::unique_ptr<Link>> links_;
};
