// The plant's signing keys in the store: made once, wrapped so that a copy of
// the store cannot sign, replaced with old papers still good, moved to a
// server; the checker's verdict on every tampering.

#include "SignedTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/StoreCommands.h"
#include "foundation/Clock.h"
#include "signing/PlantKeys.h"
#include "store/StoreSchema.h"
#include "tickets/TicketCodeText.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

const QDateTime firstDay(QDate(2026, 12, 15), QTime(9, 0));

struct KeysCase {
    TestHome home;
    KeysCase() {
        Clock::setFixed(firstDay);
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
    }
    ~KeysCase() { Clock::setFixed({}); }
    KeyWrap wrap() const {
        return TestStore::onServer() ? KeyWrap::Server(home.server().password) : KeyWrap::Local();
    }
    PlantKeys keys() { return PlantKeys(testConn(), wrap()); }
};

Ticket numbered(int n) {
    Ticket t = codeTicket(n);
    t.number = QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0'));
    return t;
}

QString sealed(const PlantKeys &keys, int n, const QDateTime &at = firstDay) {
    const PlantKeys::Seal s = keys.seal(orderValues(numbered(n)), at);
    if (s.outcome != PlantKeys::SealOutcome::Sealed)
        qFatal("not sealed: %s", qPrintable(s.why));
    return s.text;
}

QStringList secrets(const Connection &conn) {
    QStringList all;
    for (RecordSet rs = conn.open(QStringLiteral("select Secret from PlantKey order by ValidFrom"));
         !rs.eof(); rs.moveNext())
        all << rs.value(QStringLiteral("Secret")).toString();
    return all;
}

// Another user of the PC, or another PC: a configuration folder of its own,
// so another key file protects its secrets.
struct OtherUser {
    QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir dir;
    OtherUser() { qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path())); }
    ~OtherUser() { qputenv("XDG_CONFIG_HOME", previous); }
};

} // namespace

class tst_plant_keys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstSealMakesTheKeyOnce();
    void aCopyOfTheStoreCannotSign();
    void replacedKeyKeepsOldPapersGood();
    void tamperingsAreRefused();
    void olderStoreStaysWhole();
    void copyToServerCarriesTheKeys();
};

void tst_plant_keys::firstSealMakesTheKeyOnce() {
    KeysCase c;
    QVERIFY(c.keys().all().isEmpty());
    const PlantKeys::Seal first = c.keys().seal(orderValues(numbered(1)), firstDay);
    QCOMPARE(first.outcome, PlantKeys::SealOutcome::Sealed);
    QVERIFY(first.madeKey);
    QCOMPARE(first.key.validFrom, QStringLiteral("2026-12-15 09:00:00"));
    QVERIFY(first.key.inUse());
    QCOMPARE(first.key.id, PlantKey::IdOf(first.key.publicKey));
    QCOMPARE(first.key.publicKey.size(), 32);
    QVERIFY(first.text.startsWith(QStringLiteral("V1~") + first.key.id + QStringLiteral("~00000001~1~1~")));

    // Another PC of the store signs with the same key, made by nobody else.
    Connection other(QStringLiteral("other PC"));
    c.home.connect(other);
    const PlantKeys::Seal second = PlantKeys(other, c.wrap()).seal(orderValues(numbered(2)), firstDay);
    QCOMPARE(second.outcome, PlantKeys::SealOutcome::Sealed);
    QVERIFY(!second.madeKey);
    QCOMPARE(second.key.id, first.key.id);
    QCOMPARE(c.keys().all().size(), 1);
    for (const QString &text : {first.text, second.text})
        QCOMPARE(PlantKeys::Check(text, c.keys().all()).verdict, PlantKeys::Verdict::Good);

    // The secret is stored wrapped: nothing of it reads as a key.
    const QStringList stored = secrets(testConn());
    QCOMPARE(stored.size(), 1);
    QVERIFY(stored[0].startsWith(TestStore::onServer() ? QStringLiteral("srv1:") : QStringLiteral("enc1:")));

    // Values that are no ticket are refused, and make no second key.
    SignedTicket::Values halfOrder = orderValues(numbered(3));
    halfOrder.removeLast();
    const PlantKeys::Seal unfit = c.keys().seal(halfOrder, firstDay);
    QCOMPARE(unfit.outcome, PlantKeys::SealOutcome::FieldsUnfit);
    QCOMPARE(unfit.why, QStringLiteral("签名内容缺少“合同编号”。"));
    QCOMPARE(c.keys().all().size(), 1);
}

// A copy of the store (a backup file taken away, a database dumped) holds the
// public keys to check with, and no secret it can sign with.
void tst_plant_keys::aCopyOfTheStoreCannotSign() {
    KeysCase c;
    const QString paper = sealed(c.keys(), 1);
    const QString keyId = c.keys().all().first().id;
    {
        // Elsewhere: another user's key file, or another database password.
        OtherUser elsewhere;
        const KeyWrap otherWrap =
            TestStore::onServer() ? KeyWrap::Server(QStringLiteral("not the password")) : KeyWrap::Local();
        const PlantKeys there(testConn(), otherWrap);
        const PlantKeys::Seal s = there.seal(orderValues(numbered(2)), firstDay);
        QCOMPARE(s.outcome, PlantKeys::SealOutcome::SecretUnusable);
        QVERIFY2(s.why.contains(keyId) && s.why.contains(QStringLiteral("无法打开")), qPrintable(s.why));
        QVERIFY(s.text.isEmpty());
        // The old paper still checks; nothing in the store changed.
        QCOMPARE(PlantKeys::Check(paper, there.all()).verdict, PlantKeys::Verdict::Good);
        QCOMPARE(there.all().size(), 1);
    }
    // A secret swapped in from another key is no use either.
    testConn().execute(QStringLiteral("insert into PlantKey (KeyId, PublicKey, ValidFrom, ValidUntil, Secret)"
                                      " values (?, ?, ?, ?, ?)"),
                       {QStringLiteral("ZZZZ"), QString::fromLatin1(QByteArray(32, 'x').toBase64()),
                        QStringLiteral("2026-12-01 00:00:00"), QStringLiteral("2026-12-02 00:00:00"),
                        QVariant()});
    testConn().execute(QStringLiteral("update PlantKey set PublicKey = ? where KeyId = ?"),
                       {QString::fromLatin1(QByteArray(32, 'y').toBase64()), keyId});
    QCOMPARE(c.keys().seal(orderValues(numbered(2)), firstDay.addSecs(1)).outcome,
             PlantKeys::SealOutcome::SecretUnusable);
}

void tst_plant_keys::replacedKeyKeepsOldPapersGood() {
    KeysCase c;
    const QString oldPaper = sealed(c.keys(), 1);
    const PlantKey old = c.keys().all().first();
    const QDateTime replacedAt(QDate(2027, 3, 1), QTime(7, 30));
    const PlantKeys::Renewal r = c.keys().renew(replacedAt);
    QVERIFY2(r.why.isEmpty(), qPrintable(r.why));
    QVERIFY(r.retired);
    QCOMPARE(r.retired->id, old.id);
    QCOMPARE(r.retired->validUntil, QStringLiteral("2027-03-01 07:30:00"));
    QCOMPARE(r.made.validFrom, QStringLiteral("2027-03-01 07:30:00"));
    QVERIFY(r.made.id != old.id);

    const QList<PlantKey> keys = c.keys().all();
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys[0].id, r.made.id); // the key in use first
    QCOMPARE(keys[1].id, old.id);
    QCOMPARE(keys[1].publicKey, old.publicKey);
    // The retired key's secret is gone: nobody signs with it again.
    QCOMPARE(testConn()
                 .open(QStringLiteral("select Secret from PlantKey where KeyId = ?"), {old.id})
                 .value(QStringLiteral("Secret")),
             QVariant());

    const PlantKeys::Checked oldChecked = PlantKeys::Check(oldPaper, keys);
    QCOMPARE(oldChecked.verdict, PlantKeys::Verdict::Good);
    QCOMPARE(oldChecked.key.validFrom, QStringLiteral("2026-12-15 09:00:00"));
    QCOMPARE(oldChecked.key.validUntil, QStringLiteral("2027-03-01 07:30:00"));
    const QString newPaper = sealed(c.keys(), 2, replacedAt.addSecs(60));
    QVERIFY(newPaper.startsWith(QStringLiteral("V1~") + r.made.id + QLatin1Char('~')));
    QCOMPARE(PlantKeys::Check(newPaper, keys).key.id, r.made.id);
    // Without the old key listed (a page written before the key was kept), the old paper is refused.
    QCOMPARE(PlantKeys::Check(oldPaper, {keys[0]}).verdict, PlantKeys::Verdict::UnknownKey);
}

void tst_plant_keys::tamperingsAreRefused() {
    KeysCase c;
    const QString good = sealed(c.keys(), 1);
    const QString other = sealed(c.keys(), 2);
    Connection plant(QStringLiteral("another plant"));
    c.home.openAnotherStore(plant);
    QString foreign;
    // Another plant's key; drawn again in the one case of a million where its id is ours.
    do {
        PlantKeys(plant, c.wrap()).renew(firstDay);
        foreign = sealed(PlantKeys(plant, c.wrap()), 1);
    } while (SignedTicket::Read(foreign).keyId == SignedTicket::Read(good).keyId);

    const QList<PlantKey> keys = c.keys().all();
    QCOMPARE(PlantKeys::Check(good, keys).verdict, PlantKeys::Verdict::Good);
    const QList<Tampering> table = tamperings(good, other, foreign);
    QCOMPARE(table.size(), 15 + 2 + 3 + 3 + 2);
    for (const Tampering &t : table) {
        const PlantKeys::Checked checked = PlantKeys::Check(t.text, keys);
        QVERIFY2(checked.verdict == t.verdict, qPrintable(t.name + QStringLiteral(": ") + t.text));
        QVERIFY(checked.key.id.isEmpty());
    }
    QCOMPARE(PlantKeys::Check(good, {}).verdict, PlantKeys::Verdict::NoKeys);
}

// A store of an earlier version has no table of keys: it opens whole, lists
// no key, signs nothing until this version has opened it.
void tst_plant_keys::olderStoreStaysWhole() {
    KeysCase c;
    testConn().execute(QStringLiteral("drop table PlantKey"));
    QVERIFY(c.keys().all().isEmpty());
    QCOMPARE(c.keys().seal(orderValues(numbered(1)), firstDay).outcome, PlantKeys::SealOutcome::NoTable);
    StoreSchema::checkTables(testConn());
    StoreSchema::upgrade(testConn());
    QCOMPARE(c.keys().seal(orderValues(numbered(1)), firstDay).outcome, PlantKeys::SealOutcome::Sealed);
}

// --copy-to-server: the PC's keys go to the server with their secrets
// wrapped for it, so that every PC signs with the key the PC had; a secret
// the PC cannot open is wiped there and its key retired.
void tst_plant_keys::copyToServerCarriesTheKeys() {
    if (!TestStore::onServer())
        QSKIP("copies a PC's store to a server");
    for (const bool ownKey : {true, false}) {
        KeysCase c;
        // The PC's own store, its key made by this user, or by another one.
        const QString file = c.home.storeFile();
        StoreSchema::createStore(file);
        QString paper, pcKey;
        {
            Connection pc(QStringLiteral("pc"));
            pc.openSqliteFile(file);
            std::optional<OtherUser> elsewhere;
            if (!ownKey)
                elsewhere.emplace();
            paper = sealed(PlantKeys(pc, KeyWrap::Local()), 1);
            pcKey = SignedTicket::Read(paper).keyId;
        }
        QStringList said;
        const StoreCommands::Console console{{},
                                             [&](const QString &l) { said << l; },
                                             [&](const QString &l) {
                                                 said << l;
                                             }};
        QCOMPARE(StoreCommands::CopyToServer(console), 0);
        const QString all = said.join(QLatin1Char('\n'));
        QVERIFY2(all.contains(ownKey ? QStringLiteral("签名密钥 %1 已复制到服务器").arg(pcKey)
                                     : QStringLiteral("签名密钥 %1 在本电脑上无法打开，已停用").arg(pcKey)),
                 qPrintable(all));

        const PlantKeys server(testConn(), c.wrap());
        QCOMPARE(server.all().size(), 1);
        QCOMPARE(server.all().first().inUse(), ownKey);
        QCOMPARE(PlantKeys::Check(paper, server.all()).verdict, PlantKeys::Verdict::Good);
        const PlantKeys::Seal s = server.seal(orderValues(numbered(2)), firstDay.addSecs(5));
        QCOMPARE(s.outcome, PlantKeys::SealOutcome::Sealed);
        QCOMPARE(s.madeKey, !ownKey);
        QCOMPARE(s.key.id == pcKey, ownKey);
        for (const QString &secret : secrets(testConn()))
            QVERIFY(secret.isEmpty() || secret.startsWith(QStringLiteral("srv1:")));
    }
}

QTEST_GUILESS_MAIN(tst_plant_keys)
#include "tst_plant_keys.moc"
