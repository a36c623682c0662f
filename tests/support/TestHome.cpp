/*
 * Gives a test case its own folder and points the environment and the per-user settings at it,
 * putting the environment back on destruction. Homes form a stack through previous_ and latest(),
 * so they must end in the reverse order of their making. The constructor settles file or server;
 * openStore() comes after it, and the user helpers need the store open.
 */
#include "TestHome.h"

#include "TestStore.h"
#include "store/StoreSchema.h"
#include "store/StoreSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
QString testRoot() {
    // The run's own fresh home holds the homes of its cases.
    const QString runHome = qEnvironmentVariable("VORLANE_HOME");
    return runHome.isEmpty() ? QDir::tempPath() : runHome;
}

TestHome *&latest() {
    static TestHome *home = nullptr;
    return home;
}
} // namespace

TestHome &TestHome::current() {
    if (!latest())
        qFatal("no test home");
    return *latest();
}

// The initialisers read VORLANE_HOME before the body changes it: a home made while another lives
// gets its folder inside that one, and previousHome_ keeps the outer value.
TestHome::TestHome()
    : dir_(testRoot() + QStringLiteral("/case-XXXXXX")), previous_(latest()),
      previousHome_(qgetenv("VORLANE_HOME")) {
    latest() = this;
    qputenv("VORLANE_HOME", QFile::encodeName(dir_.path()));
    // The per-user settings of this case live in its home too.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       dir_.path() + QStringLiteral("/config"));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path() + QStringLiteral("/config"));
    if (TestStore::onServer()) {
        server_ = TestStore::preparedDatabase();
        QString error;
        if (!StoreSetting::writeServer(file(QStringLiteral("login.ini")), server_, &error))
            qFatal("cannot write the server setting: %s", qPrintable(error));
    }
}

void TestHome::connect(Connection &conn) const {
    // server_ is filled only by the constructor's server branch, so an empty database name means
    // the file.
    if (server_.database.isEmpty())
        conn.openSqliteFile(storeFile());
    else
        conn.openServer(server_);
}

void TestHome::openAnotherStore(Connection &conn) const {
    if (TestStore::onServer()) {
        conn.openServer(TestStore::preparedDatabase());
    } else {
        const QString other = file(QStringLiteral("other.mdb"));
        StoreSchema::createStore(other);
        conn.openSqliteFile(other);
    }
}

TestHome::~TestHome() {
    // Must happen while the folder still stands: dir_ is declared after store, so it is destroyed,
    // and its folder removed, before store's own destructor runs.
    store.release();
    latest() = previous_;
    // If the variable was unset before, it reads as empty afterwards, which testRoot() treats the
    // same way.
    qputenv("VORLANE_HOME", previousHome_);
}

QString TestHome::openStore() {
    return store.open();
}

// The password value is stored exactly as given, so the caller supplies it in its stored form.
void TestHome::addUser(const QString &id, const QString &name, const QVariant &storedPassword) {
    store.data().execute(
        QStringLiteral("insert into UserInfo (UserId, UserName, UserDept, UserPwd) values (?, ?, ?, ?)"),
        {id, name, QString(QLatin1String("")), storedPassword});
}

QVariant TestHome::storedPassword(const QString &id) const {
    const RecordSet rs =
        store.data().open(QStringLiteral("select UserPwd from UserInfo where UserId = ?"), {id});
    // Null is the answer both for an unknown user and for one whose password is null.
    return rs.recordCount() ? rs.value(QStringLiteral("UserPwd")) : QVariant();
}

QByteArray readBytes(const QString &file) {
    QFile f(file);
    // A file that cannot be opened reads like an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeBytes(const QString &file, const QByteArray &bytes) {
    // QFile creates a missing file but not its folders.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}
