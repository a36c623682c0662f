/*
 * Runs a throwaway PostgreSQL server for tests in a temporary folder, on a random loopback
 * address. start finds the programs, points ODBC to the PostgreSQL driver, creates the database
 * files with initdb and launches postgres, and each step leaves its reason in error_ when it
 * fails. A launch counts as done once an admin connection opens; run then uses that connection,
 * and stop closes it before ending the server. The folder outlives stop, so startAgain can bring
 * the same data back.
 */
#include "PgServer.h"

#include <QCollator>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One fixed name for the whole process, shared by launch, run and stop, so only one server can
// hold its admin connection at a time.
const QString adminConnection = QStringLiteral("PgServerAdmin");

// The newest installed server programs, e.g. /usr/lib/postgresql/15/bin.
QString findBinDir() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric order puts 15 before 10 before 9.6; plain text order would put 9.6 first.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(),
              [&](const QString &a, const QString &b) { return numeric.compare(a, b) > 0; });
    for (const QString &v : versions) {
        // A version folder may hold only client programs, so both server programs are looked for
        // before it is chosen.
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() &&
            QFileInfo(bin + QStringLiteral("/postgres")).isExecutable())
            return bin;
    }
    return {};
}

QString findPsqlOdbcDriver() {
    QStringList candidates{QStringLiteral("/usr/lib/odbc/psqlodbcw.so"),
                           QStringLiteral("/usr/lib64/psqlodbcw.so")};
    const QDir lib(QStringLiteral("/usr/lib"));
    // Architecture folders go in front of the two fixed places, so a driver found there wins.
    for (const QString &arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates.prepend(lib.filePath(arch + QStringLiteral("/odbc/psqlodbcw.so")));
    for (const QString &c : candidates) {
        if (QFileInfo::exists(c))
            return c;
    }
    return {};
}

bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    // A short write counts as failure too, as the number of bytes written must equal the size.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace

PgServer::~PgServer() {
    stop();
}

// The upper bounds are exclusive, so the parts range over 10 to 249, 0 to 255 and 1 to 254. Linux
// answers on the whole 127 network, which lets servers with different addresses share a port.
QString PgServer::randomLoopbackAddress() {
    QRandomGenerator *r = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3")
        .arg(r->bounded(10, 250))
        .arg(r->bounded(0, 256))
        .arg(r->bounded(1, 255));
}

bool PgServer::start(const QString &user, const QString &password, bool anyPort) {
    anyPort_ = anyPort;
    user_ = user;
    password_ = password;
    binDir_ = findBinDir();
    if (binDir_.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL server programs not found below /usr/lib/postgresql "
                                "(Debian package postgresql; `make test` installs it)");
        return false;
    }
    if (::geteuid() == 0) {
        // initdb and postgres refuse to run as root.
        const passwd *pw = ::getpwnam("postgres");
        if (!pw) {
            error_ = QStringLiteral("running as root, but there is no system user postgres to run the "
                                    "test server (Debian package postgresql creates it)");
            return false;
        }
        // Only remembered here; the test program itself stays root, and the child processes for
        // initdb and postgres change user.
        runAsUid_ = pw->pw_uid;
        runAsGid_ = pw->pw_gid;
        dropPrivileges_ = true;
    }
    dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vorlane-pg-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("cannot create a temporary folder: ") + dir_->errorString();
        return false;
    }
    // The server's user must reach its folder inside.
    ::chmod(QFile::encodeName(dir_->path()).constData(), 0711);
    // The order matters: initdb creates the data that postgres is launched on. The first step to
    // fail skips the rest, so its error_ is the one reported.
    return configureOdbc() && initialise() && launch();
}

bool PgServer::configureOdbc() {
    const QString driver = findPsqlOdbcDriver();
    if (driver.isEmpty()) {
        error_ = QStringLiteral("PostgreSQL ODBC driver psqlodbcw.so not found "
                                "(Debian package odbc-postgresql; `make test` installs it)");
        return false;
    }
    const QString odbcDir = dir_->filePath(QStringLiteral("odbc"));
    // The driver is registered under the name "SQL Server", so a connection string asking for that
    // driver reaches PostgreSQL. The empty odbc.ini keeps the machine's own data sources out of
    // the test.
    if (!QDir().mkpath(odbcDir) ||
        !writeFile(odbcDir + QStringLiteral("/odbcinst.ini"),
                   "[SQL Server]\nDescription=PostgreSQL standing in for SQL Server in the tests\nDriver=" +
                       QFile::encodeName(driver) + "\n") ||
        !writeFile(odbcDir + QStringLiteral("/odbc.ini"), QByteArray())) {
        error_ = QStringLiteral("cannot write the ODBC configuration in ") + odbcDir;
        return false;
    }
    // These settings hold for the whole process and make unixODBC read the files just written, so
    // start belongs before the first ODBC connection.
    qputenv("ODBCSYSINI", QFile::encodeName(odbcDir));
    qputenv("ODBCINSTINI", "odbcinst.ini");
    qputenv("ODBCINI", QFile::encodeName(odbcDir + QStringLiteral("/odbc.ini")));
    return true;
}

// The server's files belong to the user who runs it.
bool PgServer::initialise() {
    const QString pgDir = dir_->filePath(QStringLiteral("pg"));
    const QString pwFile = pgDir + QStringLiteral("/superuser-password");
    // pgDir and the password file are handed to the server's user because initdb runs as that
    // user, reads the file and creates the data folder inside. Without root there is nothing to
    // hand over.
    if (!QDir().mkpath(pgDir) || !writeFile(pwFile, password_.toUtf8() + '\n') ||
        (dropPrivileges_ && (::chown(QFile::encodeName(pgDir).constData(), runAsUid_, runAsGid_) != 0 ||
                             ::chown(QFile::encodeName(pwFile).constData(), runAsUid_, runAsGid_) != 0))) {
        error_ = QStringLiteral("cannot prepare the server folder ") + pgDir;
        return false;
    }
    ::chmod(QFile::encodeName(pgDir).constData(), 0700);

    QProcess initdb;
    initdb.setProcessChannelMode(QProcess::MergedChannels);
    const bool drop = dropPrivileges_;
    // Copied to locals so that the modifier, which runs in the child between fork and exec,
    // captures plain values.
    const unsigned uid = runAsUid_, gid = runAsGid_;
    initdb.setChildProcessModifier([drop, uid, gid] {
        // Groups first, then group, then user: after setuid the process no longer has the right to
        // change the others. If a step fails the child exits rather than go on as root.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
    });
    // The given user becomes the superuser, and connections need its password. --no-locale makes
    // the server sort text by bytes, whatever the machine's language.
    initdb.start(binDir_ + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), pgDir + QStringLiteral("/data"), QStringLiteral("-U"), user_,
                  QStringLiteral("--pwfile=") + pwFile, QStringLiteral("-A"), QStringLiteral("scram-sha-256"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"),
                  QStringLiteral("--no-sync"), QStringLiteral("--no-instructions")});
    if (!initdb.waitForFinished(60000) || initdb.exitStatus() != QProcess::NormalExit ||
        initdb.exitCode() != 0) {
        error_ = QStringLiteral("initdb failed (exit %1): %2")
                     .arg(initdb.exitCode())
                     .arg(QString::fromLocal8Bit(initdb.readAll()).right(2000));
        return false;
    }
    // Needed only by initdb, which has stored the password in the database by now.
    QFile::remove(pwFile);
    return true;
}

// Brings the server back on its existing data, and on the former address and port so that clients
// can reconnect with unchanged settings. It needs an earlier start, which made the folder.
bool PgServer::startAgain() {
    if (!dir_)
        return false;
    return launch(true);
}

bool PgServer::launch(bool sameAddress) {
    const QString pgDir = dir_->filePath(QStringLiteral("pg"));
    const bool drop = dropPrivileges_;
    const unsigned uid = runAsUid_, gid = runAsGid_;
    server_.setProcessChannelMode(QProcess::MergedChannels);
    // The server ends with the test program, even when that one crashes.
    server_.setChildProcessModifier([drop, uid, gid] {
        // The death signal is set after the change of user, because Linux clears it when a process
        // changes its credentials.
        if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    QString output;
    // Up to five tries, for the case that an address is already taken; other failures leave the
    // loop early.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A new address is drawn on each try unless the former one was asked for. With anyPort_
        // the port is drawn too, from 20000 to 59999; otherwise port_ stays as it is.
        if (!sameAddress || host_.isEmpty()) {
            host_ = randomLoopbackAddress();
            if (anyPort_)
                port_ = QRandomGenerator::global()->bounded(20000, 60000);
        }
        // The socket file goes to pgDir, where the server's user may write. fsync and full page
        // writes are off for speed, as the data need not survive a crash of the machine.
        server_.start(binDir_ + QStringLiteral("/postgres"),
                      {QStringLiteral("-D"), pgDir + QStringLiteral("/data"), QStringLiteral("-h"), host_,
                       QStringLiteral("-p"), QString::number(port_), QStringLiteral("-k"), pgDir,
                       QStringLiteral("-c"), QStringLiteral("fsync=off"), QStringLiteral("-c"),
                       QStringLiteral("full_page_writes=off")});
        if (!server_.waitForStarted(10000)) {
            error_ = QStringLiteral("cannot start postgres: ") + server_.errorString();
            return false;
        }
        // A started process does not yet accept connections, so the loop tries to connect until it
        // succeeds, the server ends or 20 seconds are over.
        const QDeadlineTimer deadline(20000);
        while (server_.state() == QProcess::Running && !deadline.hasExpired()) {
            {
                // On success the connection stays registered for run. On a failed try the block
                // ends the handle's life before removeDatabase, which needs the connection unused.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), adminConnection);
                db.setHostName(host_);
                db.setPort(port_);
                db.setDatabaseName(QStringLiteral("postgres"));
                db.setUserName(user_);
                db.setPassword(password_);
                if (!db.isValid()) {
                    error_ = QStringLiteral("Qt's PostgreSQL driver QPSQL is missing "
                                            "(Debian package libqt6sql6-psql; `make test` installs it)");
                    return false;
                }
                if (db.open())
                    return true;
            }
            QSqlDatabase::removeDatabase(adminConnection);
            // The pause between tries, cut short when the server ends.
            server_.waitForFinished(50);
        }
        if (server_.state() == QProcess::Running) {
            stop();
            error_ = QStringLiteral("postgres did not accept connections within 20 s on %1:%2")
                         .arg(host_)
                         .arg(port_);
            return false;
        }
        output = QString::fromLocal8Bit(server_.readAll());
        // Only an address conflict is worth another try.
        if (!output.contains(QLatin1String("could not bind")) &&
            !output.contains(QLatin1String("Address already in use")))
            break; // another address would not help
    }
    error_ = QStringLiteral("postgres stopped at start (exit %1):\n%2")
                 .arg(server_.exitCode())
                 .arg(output.right(2000));
    return false;
}

// Needs a successful launch, whose connection it uses. It stops at the first failing statement;
// those before it have already taken effect, unless the list opened a transaction itself.
bool PgServer::run(const QStringList &statements) {
    QSqlDatabase db = QSqlDatabase::database(adminConnection);
    for (const QString &statement : statements) {
        QSqlQuery q(db);
        if (!q.exec(statement)) {
            error_ = statement + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

// May be called repeatedly, as the destructor calls it again: both parts first check whether there
// is anything left to do.
void PgServer::stop() {
    if (QSqlDatabase::contains(adminConnection)) {
        // The false keeps database() from reopening a closed connection just to close it.
        QSqlDatabase::database(adminConnection, false).close();
        QSqlDatabase::removeDatabase(adminConnection);
    }
    if (server_.state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(server_.processId()), SIGQUIT); // immediate shutdown
        // An immediate shutdown skips the final checkpoint, so a later startAgain goes through
        // recovery from the server's log. A server still running after 10 seconds is killed.
        if (!server_.waitForFinished(10000)) {
            server_.kill();
            server_.waitForFinished(5000);
        }
    }
}
