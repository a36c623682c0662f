/*
 * Checks the text handed to ODBC, the reading of server names and the protection of stored
 * passwords, all without a window or a database server. Connection texts are taken apart again by
 * parseOdbc, a reader separate from the code under test, so they are judged by what a driver would
 * find in them. The password tests share the one key file at LocalSecret::keyFilePath(). It is
 * removed around each row, so the first protect() in a row makes a new key, and rows that spoil
 * the key or the value do so before they try to use it.
 */
#include "TestHome.h"
#include "foundation/LocalSecret.h"
#include "login/DbSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <optional>
#include <sys/stat.h>

namespace {

using Attributes = QList<std::pair<QString, QString>>;

// Reads a connection text the way the ODBC rules say a driver reads it: a
// value in braces runs to the first single closing brace, "}}" standing for
// one; any other value runs to the next semicolon. Nothing when malformed.
std::optional<Attributes> parseOdbc(const QString &text) {
    Attributes out;
    int i = 0;
    while (i < text.size()) {
        const int eq = text.indexOf(QLatin1Char('='), i);
        // Text without an equals sign is no attribute, so the whole input counts as malformed.
        if (eq < 0)
            return std::nullopt;
        const QString key = text.mid(i, eq - i);
        QString value;
        i = eq + 1;
        if (i < text.size() && text[i] == QLatin1Char('{')) {
            // Starts behind the opening brace. For example {a}}b};uid=x gives the value a}b and
            // stops at the semicolon.
            for (++i;; ++i) {
                // The text ended before a closing brace was found.
                if (i >= text.size())
                    return std::nullopt;
                if (text[i] == QLatin1Char('}')) {
                    // Takes a doubled brace as one character. The extra step here and the one made
                    // by the loop together pass both braces.
                    if (i + 1 < text.size() && text[i + 1] == QLatin1Char('}')) {
                        value += QLatin1Char('}');
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            // Only a semicolon or the end may follow a closed value. This catches a brace that was
            // not doubled: {x}y} closes after x and leaves y} over.
            if (i < text.size() && text[i] != QLatin1Char(';'))
                return std::nullopt;
        } else {
            const int semi = text.indexOf(QLatin1Char(';'), i);
            // A length of -1 takes everything to the end. Braces further inside such a value are
            // ordinary characters.
            value = text.mid(i, semi < 0 ? -1 : semi - i);
            i = semi < 0 ? int(text.size()) : semi;
        }
        // Repeated keys are kept in order, not merged, so a smuggled second attribute makes the
        // list differ from the expected one.
        out.append({key, value});
        // After the last value this steps past the end, which the loop condition allows; one
        // trailing semicolon is accepted too.
        ++i; // the semicolon
    }
    return out;
}

// A path that cannot be read gives 0, which matches none of the modes expected here, so a missing
// file fails the comparison.
mode_t modeOf(const QString &path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

// Handles both shapes, because some rows leave a folder at the key path, which QFile::remove would
// not delete.
void removeKey() {
    const QString key = LocalSecret::keyFilePath();
    if (QFileInfo(key).isDir())
        QDir(key).removeRecursively();
    else
        QFile::remove(key);
}

} // namespace

class tst_dbsettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { removeKey(); }
    // Also runs after a failed row, so neither a key nor a folder in its place is left behind at
    // the end.
    void cleanup() { removeKey(); }

    void connectionTextKeepsEveryValueWhole_data();
    void connectionTextKeepsEveryValueWhole();
    void plainValuesStayUnquoted();
    void serverNames_data();
    void serverNames();
    void protectRoundTrip_data();
    void protectRoundTrip();
    void keyFileIsCreatedOwnerOnlyAndKept();
    void unprotectFailures_data();
    void unprotectFailures();
    void unusableKeyFileIsNeverReplaced_data();
    void unusableKeyFileIsNeverReplaced();
};

void tst_dbsettings::connectionTextKeepsEveryValueWhole_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << QStringLiteral("ERP");
    // An empty value must still appear as an attribute with nothing in it, not drop out of the
    // text.
    QTest::newRow("empty") << QString();
    QTest::newRow("semicolon and attribute") << QStringLiteral("x;database=other");
    // Put in braces without doubling, this would read {x};pwd={evil}: the value x followed by a
    // password attribute of its own.
    QTest::newRow("closing brace ends early") << QStringLiteral("x};pwd={evil");
    // In braces with doubling this is written {}}}}{{}; only closing braces are doubled.
    QTest::newRow("doubled braces") << QStringLiteral("}}{{");
    QTest::newRow("brace at both ends") << QStringLiteral("{x}");
    QTest::newRow("equals signs") << QStringLiteral("a=b==c");
    // The text keeps outer blanks, so trimming what a person typed has to happen before the values
    // get here.
    QTest::newRow("blanks around") << QStringLiteral("  pad  ");
    QTest::newRow("chinese and symbols") << QStringLiteral("服务器[1]@(主)!*?,");
}

// Whatever a box holds, the text has exactly the five attributes, each
// value coming back as given, in whichever box it stood.
void tst_dbsettings::connectionTextKeepsEveryValueWhole() {
    QFETCH(QString, value);
    for (int box = 0; box < 4; ++box) {
        DbSettings::Values v{QStringLiteral("srv"), QStringLiteral("db"), QStringLiteral("sa"),
                             QStringLiteral("pw")};
        // Pointers in the order of the boxes let one value take each place in turn. v is built
        // anew on each pass, so the other three stay plain.
        QString *fields[] = {&v.server, &v.database, &v.user, &v.password};
        *fields[box] = value;
        const QString text = DbSettings::ConnectionText(v);
        const std::optional<Attributes> parsed = parseOdbc(text);
        QVERIFY2(parsed, qPrintable(text));
        // The order is part of the check, and it differs from the boxes: the database comes last.
        const Attributes expected{{QStringLiteral("Driver"), QStringLiteral("sql server")},
                                  {QStringLiteral("server"), v.server},
                                  {QStringLiteral("uid"), v.user},
                                  {QStringLiteral("pwd"), v.password},
                                  {QStringLiteral("database"), v.database}};
        QCOMPARE(*parsed, expected);
    }
}

// Drivers that take only some attributes in braces get plain values as they
// are; the password always goes in braces (some drivers decode it otherwise).
void tst_dbsettings::plainValuesStayUnquoted() {
    // Read as URL-encoded text, a+b%41 would turn into "a bA", so this password shows whether it
    // is kept in braces and untouched.
    const DbSettings::Values v{QStringLiteral("db-1.example.com\\SQL2008"), QStringLiteral("ERP_混凝土"),
                               QStringLiteral("sa"), QStringLiteral("a+b%41")};
    QCOMPARE(DbSettings::ConnectionText(v),
             QStringLiteral("Driver={sql server};server=db-1.example.com\\SQL2008;uid=sa;pwd={a+b%41};"
                            "database=ERP_混凝土"));
}

// Refused rows have an empty host, and for them only the reason is compared. Accepted rows also
// give the text the box should show afterwards.
void tst_dbsettings::serverNames_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("shown"); // the box's text for that host and port
    QTest::addColumn<QString>("why");   // the start of the refusal
    const QString notAHost = QStringLiteral("服务器名“%1”不是服务器的名字或地址。");
    const QString badPort = QStringLiteral("服务器名“%1”中的端口“%2”不是 1 到 65535 之间的数。");
    QTest::newRow("name") << "db-server"
                          << "db-server" << 5432 << "db-server"
                          << "";
    // The blanks are trimmed, and 5433 stays in the shown text because it is not the usual port.
    QTest::newRow("address and port, blanks around") << " 192.168.1.10:5433 "
                                                     << "192.168.1.10" << 5433 << "192.168.1.10:5433"
                                                     << "";
    QTest::newRow("usual port written") << "pg.plant.local:5432"
                                        << "pg.plant.local" << 5432 << "pg.plant.local"
                                        << "";
    QTest::newRow("chinese name") << "服务器1"
                                  << "服务器1" << 5432 << "服务器1"
                                  << "";
    // An address with several colons and no brackets is taken whole; a port can be added only when
    // brackets mark where the address ends.
    QTest::newRow("IPv6") << "fe80::1%eth0"
                          << "fe80::1%eth0" << 5432 << "fe80::1%eth0"
                          << "";
    QTest::newRow("IPv6 and port") << "[::1]:6000"
                                   << "::1" << 6000 << "[::1]:6000"
                                   << "";
    QTest::newRow("IPv6 in brackets") << "[::1]"
                                      << "::1" << 5432 << "::1"
                                      << "";
    QTest::newRow("port 1") << "h:1"
                            << "h" << 1 << "h:1"
                            << "";
    QTest::newRow("port 65535") << "h:65535"
                                << "h" << 65535 << "h:65535"
                                << "";
    // Just below the lowest port; 65536 in the next row is just above the highest.
    QTest::newRow("port 0") << "h:0"
                            << "" << 0 << "" << badPort.arg("h:0", "0");
    QTest::newRow("port 65536") << "h:65536"
                                << "" << 0 << "" << badPort.arg("h:65536", "65536");
    // A sign is refused even though the number behind it lies within the range.
    QTest::newRow("port with a sign") << "h:+80"
                                      << "" << 0 << "" << badPort.arg("h:+80", "+80");
    QTest::newRow("port not a number") << "h:54x2"
                                       << "" << 0 << "" << badPort.arg("h:54x2", "54x2");
    // With nothing after the colon the complaint is about the name, not about a bad port.
    QTest::newRow("colon without port") << "h:"
                                        << "" << 0 << "" << notAHost.arg("h:");
    QTest::newRow("no host before the port") << ":5432"
                                             << "" << 0 << "" << notAHost.arg(":5432");
    // PostgreSQL's own client library accepts a list of hosts, and a folder for local sockets, in
    // its host setting; here both are refused.
    QTest::newRow("two hosts") << "a,b"
                               << "" << 0 << "" << notAHost.arg("a,b");
    QTest::newRow("blank inside") << "db server"
                                  << "" << 0 << "" << notAHost.arg("db server");
    QTest::newRow("socket folder") << "/var/run/postgresql"
                                   << "" << 0 << "" << notAHost.arg("/var/run/postgresql");
    QTest::newRow("an address") << "postgresql://h/db"
                                << "" << 0 << "" << notAHost.arg("postgresql://h/db");
    QTest::newRow("bracket not closed") << "[::1:5432"
                                        << "" << 0 << "" << notAHost.arg("[::1:5432");
    QTest::newRow("text after the bracket") << "[::1]x"
                                            << "" << 0 << "" << notAHost.arg("[::1]x");
}

// 服务器名 takes a host name or address with an optional port, and shows it
// back the way it was written (the usual port left out).
void tst_dbsettings::serverNames() {
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shown);
    QFETCH(QString, why);
    QString said;
    const std::optional<DbSettings::HostAndPort> parsed = DbSettings::ParseServerName(typed, &said);
    if (host.isEmpty()) {
        QVERIFY(!parsed);
        // Only the start is compared, so the refusal may go on with further advice.
        QVERIFY2(said.startsWith(why), qPrintable(said));
        return;
    }
    QVERIFY2(parsed, qPrintable(said));
    QCOMPARE(parsed->host, host);
    QCOMPARE(parsed->port, port);
    QCOMPARE(DbSettings::ServerName(parsed->host, parsed->port), shown);
    // Reading the shown text again must give the same pair: [::1] is shown as ::1, which means
    // port 5432 once more. A null pointer for the reason is allowed.
    const std::optional<DbSettings::HostAndPort> again = DbSettings::ParseServerName(shown, nullptr);
    QVERIFY(again && again->host == host && again->port == port);
}

void tst_dbsettings::protectRoundTrip_data() {
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("Secret1");
    QTest::newRow("chinese and blanks") << QStringLiteral(" 密码 一 ");
    QTest::newRow("odbc symbols") << QStringLiteral("p}w;d={x=");
    // Text that merely looks protected must be protected like any other, or it would be lost when
    // read back.
    QTest::newRow("looks protected") << QStringLiteral("enc1:AAAA");
    // 300 characters of three bytes each make 900 bytes in UTF-8, far longer than a usual
    // password.
    QTest::newRow("long") << QString(300, QChar(0x6C34));
}

void tst_dbsettings::protectRoundTrip() {
    QFETCH(QString, plain);
    const std::optional<QString> first = LocalSecret::protect(plain);
    const std::optional<QString> second = LocalSecret::protect(plain);
    QVERIFY(first && second);
    QVERIFY(LocalSecret::isProtected(*first));
    QVERIFY(first->startsWith(QLatin1String("enc1:")));
    QVERIFY(*first != *second); // a fresh nonce every time
    // Every string contains the empty one, so this check would fail for the empty row.
    if (!plain.isEmpty())
        QVERIFY(!first->contains(plain));
    QCOMPARE(LocalSecret::unprotect(*first), std::optional<QString>(plain));
    QCOMPARE(LocalSecret::unprotect(*second), std::optional<QString>(plain));
}

void tst_dbsettings::keyFileIsCreatedOwnerOnlyAndKept() {
    const QString keyFile = LocalSecret::keyFilePath();
    const QString folder = QFileInfo(keyFile).absolutePath();
    // Removes the folder as well, so protect() has to create it and its permissions can be checked
    // below.
    QDir(folder).removeRecursively();
    QVERIFY(!QFileInfo::exists(keyFile));
    // Opening never creates a key.
    QCOMPARE(LocalSecret::unprotect(QStringLiteral("enc1:") + QString(60, QLatin1Char('A'))), std::nullopt);
    QVERIFY(!QFileInfo::exists(keyFile));

    const std::optional<QString> stored = LocalSecret::protect(QStringLiteral("pw"));
    QVERIFY(stored);
    // 32 bytes are a 256-bit key.
    QCOMPARE(QFileInfo(keyFile).size(), qint64(32));
    QCOMPARE(modeOf(keyFile), mode_t(0600));
    QCOMPARE(modeOf(folder), mode_t(0700));
    // Hidden files are listed too, so a temporary file left over from writing the key would show
    // up here.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("secret.key")});

    const QByteArray key = readBytes(keyFile);
    QVERIFY(LocalSecret::protect(QStringLiteral("other")));
    // A second protect() must use the same key. A new one would make the value stored earlier
    // unreadable.
    QCOMPARE(readBytes(keyFile), key);
    QCOMPARE(LocalSecret::unprotect(*stored), std::optional<QString>(QStringLiteral("pw")));
}

void tst_dbsettings::unprotectFailures_data() {
    QTest::addColumn<QString>("damage");
    QTest::newRow("key file missing") << "no key";
    QTest::newRow("key file a folder") << "folder";
    QTest::newRow("key file too short") << "short";
    QTest::newRow("another key") << "other key";
    QTest::newRow("value changed") << "tampered";
    QTest::newRow("value cut") << "cut";
    QTest::newRow("not base64") << "garbage";
}

void tst_dbsettings::unprotectFailures() {
    QFETCH(QString, damage);
    const QString keyFile = LocalSecret::keyFilePath();
    // Comes first because it creates the key file that several of the branches then remove,
    // shorten or replace.
    std::optional<QString> stored = LocalSecret::protect(QStringLiteral("Secret1"));
    QVERIFY(stored);
    if (damage == QLatin1String("no key")) {
        QVERIFY(QFile::remove(keyFile));
    } else if (damage == QLatin1String("folder")) {
        // The file has to go first, since a folder cannot be made in its place while it exists.
        QVERIFY(QFile::remove(keyFile) && QDir().mkpath(keyFile));
    } else if (damage == QLatin1String("short")) {
        // One byte short of the full 32.
        writeBytes(keyFile, readBytes(keyFile).left(31));
    } else if (damage == QLatin1String("other key")) {
        QVERIFY(QFile::remove(keyFile));
        QVERIFY(LocalSecret::protect(QString())); // makes a new key
    } else if (damage == QLatin1String("tampered")) {
        // Swaps one letter near the end for a different one. Both are valid base64, so the text
        // still decodes and the change must be noticed by checking the content.
        const int i = int(stored->size()) - 10;
        (*stored)[i] = (*stored)[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    } else if (damage == QLatin1String("cut")) {
        // Leaves 25 characters after the prefix, which can carry 18 whole bytes at most.
        stored = stored->left(30);
    } else {
        // The prefix stays, so this counts as a protected value that cannot be opened and not as
        // an old plain one.
        stored = QStringLiteral("enc1:%%%not base64%%%");
    }
    QCOMPARE(LocalSecret::unprotect(*stored), std::nullopt);
    // A value that was never protected is used as it is.
    QCOMPARE(LocalSecret::unprotect(QStringLiteral("older plain pwd")),
             std::optional<QString>(QStringLiteral("older plain pwd")));
}

void tst_dbsettings::unusableKeyFileIsNeverReplaced_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("a folder") << true;
    QTest::newRow("a short file") << false;
}

// Replacing the key would leave passwords protected with an earlier one unreadable, so protect()
// has to fail here and leave what it found untouched.
void tst_dbsettings::unusableKeyFileIsNeverReplaced() {
    QFETCH(bool, folder);
    const QString keyFile = LocalSecret::keyFilePath();
    if (folder)
        QVERIFY(QDir().mkpath(keyFile));
    else
        writeBytes(keyFile, "0123456789");
    QString error;
    QCOMPARE(LocalSecret::protect(QStringLiteral("pw"), &error), std::nullopt);
    // The person needs the path to put the file right, so the error must name it.
    QVERIFY2(error.contains(keyFile), qPrintable(error));
    QCOMPARE(QFileInfo(keyFile).isDir(), folder);
    if (!folder)
        QCOMPARE(readBytes(keyFile), QByteArray("0123456789"));
}

// No window is opened, so this main creates only a core application and the tests run without a
// display. The moc output is included after it because the Q_OBJECT class is declared in a source
// file.
QTEST_GUILESS_MAIN(tst_dbsettings)
#include "tst_dbsettings.moc"
