// A save whose connection to the server ends at the commit: the program
// cannot tell whether the ticket was stored, so it looks the number up (at
// once, and again at the next 存档 while the server is away) and never
// stores the same ticket twice. The connection goes through a proxy that
// ends it before the COMMIT reaches the server, after the server committed
// and before its answer comes back, or before the answer to the wait for the
// server's disk that follows a new ticket's commit.

#include "PgProxy.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/Clock.h"
#include "store/StoreSetting.h"
#include "tickets/TicketForm.h"

#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(PgProxy::Cut)

namespace {

// The ticket form on the home's server database, reached through the proxy;
// `direct` reaches the same database without it, to see what is stored.
struct ProxiedSession {
    TestHome home;
    PgProxy proxy{TestStore::server().host(), TestStore::server().port()};
    Connection direct{QStringLiteral("direct")};
    std::unique_ptr<TicketForm> form;
    QList<MsgBox::Shown> messages;
    int printed = 0;

    ProxiedSession() {
        Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30, 5)));
        ServerAddress viaProxy = home.server();
        viaProxy.host = proxy.host();
        viaProxy.port = proxy.port();
        QString error;
        if (!StoreSetting::writeServer(home.file(QStringLiteral("login.ini")), viaProxy, &error))
            qFatal("%s", qPrintable(error));
        const QString failure = home.openStore();
        if (!failure.isEmpty())
            qFatal("store: %s", qPrintable(failure));
        home.connect(direct);
        testUser().userId = QStringLiteral("admin");
        form = std::make_unique<TicketForm>(testConn(), testUser());
        form->setPresenter([this](const MsgBox::Shown &m) {
            messages << m;
            return m.buttons == MsgBox::Buttons::Ok ? MsgBox::Answer::Ok : MsgBox::Answer::No;
        });
        QObject::connect(form.get(), &TicketForm::printRequested, [this] { ++printed; });
        form->load();
    }
    ~ProxiedSession() { Clock::setFixed({}); }

    QStringList texts() {
        QStringList t;
        for (const MsgBox::Shown &m : std::as_const(messages))
            t << m.text;
        messages.clear();
        return t;
    }
    int stored(const QString &table = QStringLiteral("TranMain")) {
        return direct.open(QStringLiteral("select * from %1").arg(table)).recordCount();
    }
    void newTicket() {
        form->clickToolbar(QStringLiteral("add"));
        form->setText(9, QStringLiteral("滨江花园二期"));
        form->setText(12, QStringLiteral("浙A12345"));
    }
    // 存档 with the connection ended at the commit.
    void saveCutAtCommit(PgProxy::Cut how, bool serverBackAtOnce) {
        proxy.cutAtNextCommit(how);
        proxy.setRefusing(!serverBackAtOnce);
        form->clickToolbar(QStringLiteral("save"));
        QVERIFY(proxy.cut());
    }
};

const QString lookedUpLater = QStringLiteral(
    "送货单 00000001 "
    "留在窗口中。重新连接后再点“存档”时，程序先查看它是否已经保存：已经保存的不会再保存一次。");

} // namespace

class tst_unsure_save : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void newTicketSavedOnce_data();
    void newTicketSavedOnce();
    void typedAfterTheLostCommit();
    void correctionLostAtTheCommit_data();
    void correctionLostAtTheCommit();
    void givenUpWhileUnsure();
};

void tst_unsure_save::initTestCase() {
    qputenv("VORLANE_TEST_STORE", "postgresql");
    // The proxy reads the protocol in the clear.
    qputenv("PGSSLMODE", "disable");
    qputenv("PGGSSENCMODE", "disable");
    TestStore::server();
}

void tst_unsure_save::newTicketSavedOnce_data() {
    QTest::addColumn<PgProxy::Cut>("cut");
    QTest::addColumn<bool>("serverBackAtOnce");
    QTest::newRow("stored, server back at once") << PgProxy::Cut::AfterCommit << true;
    QTest::newRow("stored, server back at the next 存档") << PgProxy::Cut::AfterCommit << false;
    // The server answered the COMMIT, not yet the wait for its disk that
    // follows it: until then the ticket may be lost with the server.
    QTest::newRow("stored, the wait for the disk unanswered") << PgProxy::Cut::AfterCommitAnswer << true;
    QTest::newRow("not stored, server back at once") << PgProxy::Cut::BeforeCommit << true;
    QTest::newRow("not stored, server back at the next 存档") << PgProxy::Cut::BeforeCommit << false;
}

void tst_unsure_save::newTicketSavedOnce() {
    QFETCH(PgProxy::Cut, cut);
    QFETCH(bool, serverBackAtOnce);
    const bool stored = cut != PgProxy::Cut::BeforeCommit;
    ProxiedSession s;
    s.newTicket();
    s.saveCutAtCommit(cut, serverBackAtOnce);
    QCOMPARE(s.stored(), stored ? 1 : 0);

    if (!serverBackAtOnce) {
        // Not known yet: the ticket stays to be saved, and is looked up first.
        const QList<MsgBox::Shown> shown = s.messages;
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
        QVERIFY2(
            shown[0].text.startsWith(QStringLiteral(
                "数据保存出错。与数据库服务器的连接在保存的最后一步断开了，无法确定这次保存是否已经完成。")),
            qPrintable(shown[0].text));
        QVERIFY2(shown[0].text.endsWith(lookedUpLater), qPrintable(shown[0].text));
        s.messages.clear();
        QVERIFY(s.form->adding());
        QCOMPARE(s.form->unsureNumber(), QStringLiteral("00000001"));
        QCOMPARE(s.form->text(9), QStringLiteral("滨江花园二期"));
        // Still away at the next 存档: nothing is saved, the ticket stays.
        s.form->clickToolbar(QStringLiteral("save"));
        QCOMPARE(s.messages.size(), 1);
        const QString again = s.texts().value(0);
        QVERIFY2(
            again.startsWith(QStringLiteral("仍然无法确定送货单 00000001 是否已经保存，这次没有保存：\n")),
            qPrintable(again));
        QVERIFY2(again.endsWith(QStringLiteral("\n\n请稍后再点“存档”。")), qPrintable(again));
        QVERIFY(s.form->adding());
        QCOMPARE(s.stored(), stored ? 1 : 0);
        s.proxy.setRefusing(false);
        s.form->clickToolbar(QStringLiteral("save"));
    }

    if (stored) {
        // Said so and shown, as a save shows it; never a second number.
        QCOMPARE(s.texts(), (QStringList{QStringLiteral("送货单 00000001 已经保存。"),
                                         QStringLiteral("是否打印送货单？")}));
        QCOMPARE(s.form->mode(), RecordMode::Browsing);
        QCOMPARE(s.form->text(0), QStringLiteral("00000001"));
        QCOMPARE(s.form->text(9), QStringLiteral("滨江花园二期"));
        QVERIFY(s.form->isEnabled(QStringLiteral("print")));
    } else {
        if (serverBackAtOnce) {
            QCOMPARE(s.texts(), QStringList{QStringLiteral(
                                    "数据保存出错。与数据库服务器的连接在保存时断开了；重新连接后查明送货单 "
                                    "00000001 没有保存。请再点“存档”。")});
            QVERIFY(s.form->adding());
            s.form->clickToolbar(QStringLiteral("save"));
        }
        // The save goes on as ever.
        QCOMPARE(s.texts(), (QStringList{QStringLiteral("送货单 00000001 保存成功!"),
                                         QStringLiteral("是否打印送货单？")}));
    }
    QVERIFY(s.form->unsureNumber().isEmpty());
    QCOMPARE(s.stored(), 1);
    QCOMPARE(s.stored(QStringLiteral("TranSub")), 1);
    QCOMPARE(
        s.direct.open(QStringLiteral("select gdmc from TranSub")).value(QStringLiteral("gdmc")).toString(),
        QStringLiteral("滨江花园二期"));
    // The next ticket takes the next number.
    if (s.form->mode() == RecordMode::Browsing)
        s.form->clickToolbar(QStringLiteral("giveup"));
    s.newTicket();
    s.form->clickToolbar(QStringLiteral("save"));
    QCOMPARE(s.texts().value(0), QStringLiteral("送货单 00000002 保存成功!"));
}

void tst_unsure_save::typedAfterTheLostCommit() {
    ProxiedSession s;
    s.newTicket();
    s.saveCutAtCommit(PgProxy::Cut::AfterCommit, false);
    s.messages.clear();
    // The clerk goes on typing while the server is away.
    s.form->setText(11, QStringLiteral("2号楼"));
    s.proxy.setRefusing(false);
    s.form->clickToolbar(QStringLiteral("save"));
    QCOMPARE(s.texts(),
             QStringList{QStringLiteral(
                 "送货单 00000001 已经保存，保存的是连接断开时窗口中的内容。之后改动的内容还没有保存："
                 "请核对后点“存档”保存这些改动，或点“放弃”。")});
    // What was typed since stays, as a correction of the stored ticket.
    QVERIFY(s.form->editing());
    QCOMPARE(s.form->text(0), QStringLiteral("00000001"));
    QCOMPARE(s.form->text(11), QStringLiteral("2号楼"));
    QCOMPARE(s.stored(), 1);
    s.form->clickToolbar(QStringLiteral("save"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("送货单 00000001 更新成功!")});
    QCOMPARE(s.stored(), 1);
    QCOMPARE(s.direct.open(QStringLiteral("select jbl from TranSub")).value(QStringLiteral("jbl")).toString(),
             QStringLiteral("2号楼"));
    QCOMPARE(s.stored(QStringLiteral("TranHist")), 1);
}

// A correction is written only over the version shown: the one its own lost
// commit stored is the version the next correction goes over, and one that
// never reached the server leaves the version shown as it was.
void tst_unsure_save::correctionLostAtTheCommit_data() {
    QTest::addColumn<PgProxy::Cut>("cut");
    QTest::addColumn<bool>("typedSince");
    QTest::newRow("stored") << PgProxy::Cut::AfterCommit << false;
    QTest::newRow("stored, typed since") << PgProxy::Cut::AfterCommit << true;
    QTest::newRow("not stored") << PgProxy::Cut::BeforeCommit << false;
    QTest::newRow("not stored, typed since") << PgProxy::Cut::BeforeCommit << true;
}

void tst_unsure_save::correctionLostAtTheCommit() {
    QFETCH(PgProxy::Cut, cut);
    QFETCH(bool, typedSince);
    const bool stored = cut == PgProxy::Cut::AfterCommit;
    ProxiedSession s;
    s.newTicket();
    s.form->clickToolbar(QStringLiteral("save"));
    s.messages.clear();
    QCOMPARE(s.form->mode(), RecordMode::Initial);
    s.form->clickToolbar(QStringLiteral("srch")); // without a window, no dialog opens
    QCOMPARE(s.form->showSearchResult(s.form->store().search(
                 TicketStore::numberColumn(), QStringLiteral("00000001"), QStringLiteral("00000001"))),
             1);
    s.form->clickToolbar(QStringLiteral("edit"));
    s.form->setText(11, QStringLiteral("3号楼"));
    s.saveCutAtCommit(cut, false);
    QVERIFY(s.form->editing());
    QCOMPARE(s.form->unsureNumber(), QStringLiteral("00000001"));
    QCOMPARE(s.stored(QStringLiteral("TranHist")), stored ? 1 : 0);
    s.messages.clear();
    if (typedSince) // while the server is away
        s.form->setText(13, QStringLiteral("泵送"));
    s.proxy.setRefusing(false);
    s.form->clickToolbar(QStringLiteral("save"));
    if (stored && typedSince) {
        // Found stored as sent: shown, and what was typed since is to be
        // saved as a correction of it.
        QCOMPARE(s.texts(),
                 QStringList{QStringLiteral(
                     "送货单 00000001 已经保存，保存的是连接断开时窗口中的内容。之后改动的内容还没有保存："
                     "请核对后点“存档”保存这些改动，或点“放弃”。")});
        QVERIFY(s.form->editing());
        QCOMPARE(s.form->text(13), QStringLiteral("泵送"));
        // Written over the version its own lost commit stored: not refused
        // as a correction by another.
        s.form->clickToolbar(QStringLiteral("save"));
    }
    // Found stored: the correction is not written again; not stored: it is
    // written now, over the version shown.
    QCOMPARE(s.texts(), QStringList{QStringLiteral("送货单 00000001 更新成功!")});
    QCOMPARE(s.form->mode(), RecordMode::Browsing);
    QCOMPARE(s.stored(QStringLiteral("TranHist")), stored && typedSince ? 2 : 1);
    const RecordSet body = s.direct.open(QStringLiteral("select jbl, jzfs from TranSub"));
    QCOMPARE(body.recordCount(), 1);
    QCOMPARE(body.value(QStringLiteral("jbl")).toString(), QStringLiteral("3号楼"));
    QCOMPARE(body.value(QStringLiteral("jzfs")).toString(), typedSince ? QStringLiteral("泵送") : QString());
}

void tst_unsure_save::givenUpWhileUnsure() {
    ProxiedSession s;
    s.newTicket();
    s.saveCutAtCommit(PgProxy::Cut::AfterCommit, false);
    s.messages.clear();
    s.proxy.setRefusing(false);
    // 放弃 drops the typed ticket; the clerk is told that it is stored.
    s.form->clickToolbar(QStringLiteral("giveup"));
    QCOMPARE(s.texts(), QStringList{QStringLiteral("送货单 00000001 已经保存。")});
    QCOMPARE(s.form->mode(), RecordMode::Initial);
    QVERIFY(s.form->unsureNumber().isEmpty());
    QCOMPARE(s.stored(), 1);
}

QTEST_GUILESS_MAIN(tst_unsure_save)
#include "tst_unsure_save.moc"
