// The windows on a server store: a server that cannot be used at start shows
// its reason on the way of a store that cannot be opened, and a ticket window
// that loses its server keeps the typed ticket until it can be saved, once.

#include "GuiTest.h"
#include "PgProxy.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/AppFlow.h"
#include "app/MainWindow.h"
#include "app/WorkingWindows.h"
#include "foundation/Clock.h"
#include "store/StoreSetting.h"
#include "tickets/TicketForm.h"
#include "tickets/TicketWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>

class tst_server_windows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void serverDownAtStart();
    void ticketKeptWhileTheServerIsGone();
    void ticketSavedOnceWhenTheCommitIsLost();
};

void tst_server_windows::initTestCase() {
    qputenv("VORLANE_TEST_STORE", "postgresql");
    qputenv("PGSSLMODE", "disable"); // the proxy reads the protocol in the clear
    TestStore::server();
    WorkingWindows::registerAll();
}

void tst_server_windows::serverDownAtStart() {
    TestHome home;
    SeamRecorder seams;
    TestStore::server().stop();
    auto flow = std::make_unique<AppFlow>(testStore(), testUser());
    QSignalSpy finished(flow.get(), &AppFlow::finished);
    const bool started = flow->start();
    QVERIFY(TestStore::server().startAgain());
    QVERIFY(!started);

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("初始化设置"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("无法连接数据库服务器 %1（端口 %2）")
                                          .arg(home.server().host)
                                          .arg(home.server().port)),
             qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(home.server().url()), qPrintable(shown[0].text));
    QTRY_VERIFY(!flow->loginWindow());
    QPointer<QWidget> settings = findTopLevel(QStringLiteral("frmDBSet"));
    QVERIFY(settings);
    // Never the PC's own store in the server's place.
    QVERIFY(!QFileInfo::exists(home.storeFile()));
    QVERIFY(!testConn().isOpen());
    QTest::mouseClick(child<QPushButton>(settings, QStringLiteral("Command1(1)")), Qt::LeftButton);
    QTRY_VERIFY(settings.isNull());
    QCOMPARE(finished.size(), 1);

    // The server is up again: the next start shows the users kept on it.
    flow = std::make_unique<AppFlow>(testStore(), testUser());
    QVERIFY(flow->start());
    auto *users = child<QComboBox>(flow->loginWindow(), QStringLiteral("Combo1"));
    QVERIFY(users);
    QCOMPARE(users->itemText(0), QStringLiteral("admin 系统管理员"));
    delete flow->loginWindow();
}

void tst_server_windows::ticketKeptWhileTheServerIsGone() {
    TestHome home;
    SeamRecorder seams;
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    QPointer<MainWindow> main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    QPointer<TicketWindow> out = qobject_cast<TicketWindow *>(main->OpenFunction(QStringLiteral("打印送货")));
    QVERIFY(out);
    auto box = [&](int i) {
        return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i));
    };
    auto click = [&](const QString &key) {
        clickToolbar(out, key);
    };

    click(QStringLiteral("add"));
    typeText(box(1), QStringLiteral("城建三公司"));
    typeText(box(9), QStringLiteral("滨江花园二期"));
    typeText(box(12), QStringLiteral("浙A12345"));
    TestStore::server().stop();
    click(QStringLiteral("save"));
    // Said once, in Chinese first; the server's own words follow on a line of their own.
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(
        shown[0].text.startsWith(QStringLiteral("数据保存出错。与数据库服务器的连接断开后，无法重新连接。"
                                                "无法连接数据库服务器")),
        qPrintable(shown[0].text));
    QVERIFY(shown[0].text.contains(QStringLiteral("\n服务器的答复：")));
    const QString chinese = shown[0].text.section(QStringLiteral("\n服务器的答复："), 0, 0);
    QVERIFY2(!chinese.contains(QStringLiteral("server"), Qt::CaseInsensitive), qPrintable(shown[0].text));
    QCOMPARE(shown[0].text.count(QStringLiteral("无法连接数据库服务器")), 1);
    QCOMPARE(shown[0].icon, MsgBox::Icon::Warning);
    saveMessagePicture(shown[0], QStringLiteral("ticket-save-server-gone.png"));
    // The typed ticket is still there, to be saved again.
    QCOMPARE(box(1)->text(), QStringLiteral("城建三公司"));
    QCOMPARE(box(9)->text(), QStringLiteral("滨江花园二期"));
    QCOMPARE(box(12)->text(), QStringLiteral("浙A12345"));
    QVERIFY(!box(9)->isReadOnly());
    out->window()->grab().save(QDir::current().filePath(QStringLiteral("ticket-window-server-gone.png")));

    QVERIFY(TestStore::server().startAgain());
    click(QStringLiteral("save"));
    shown = MsgBox::Test::takeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown[0].text, QStringLiteral("送货单 00000001 保存成功!"));
    QCOMPARE(
        testConn()
            .open(QStringLiteral("select * from TranSub where gdmc = ?"), {QStringLiteral("滨江花园二期")})
            .recordCount(),
        1);
    delete main.data();
    Clock::setFixed({});
}

void tst_server_windows::ticketSavedOnceWhenTheCommitIsLost() {
    TestHome home;
    SeamRecorder seams;
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    // The PC reaches the server through a network that breaks at the commit.
    PgProxy proxy(TestStore::server().host(), TestStore::server().port());
    ServerAddress viaProxy = home.server();
    viaProxy.host = proxy.host();
    viaProxy.port = proxy.port();
    QString error;
    QVERIFY2(StoreSetting::writeServer(home.file(QStringLiteral("login.ini")), viaProxy, &error),
             qPrintable(error));
    QPointer<MainWindow> main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    QPointer<TicketWindow> out = qobject_cast<TicketWindow *>(main->OpenFunction(QStringLiteral("打印送货")));
    QVERIFY(out);
    auto box = [&](int i) {
        return child<QLineEdit>(out, QStringLiteral("txt(%1)").arg(i));
    };
    Connection direct(QStringLiteral("direct"));
    home.connect(direct);
    const auto stored = [&] {
        return direct.open(QStringLiteral("select * from TranMain")).recordCount();
    };

    clickToolbar(out, QStringLiteral("add"));
    typeText(box(9), QStringLiteral("滨江花园二期"));
    typeText(box(12), QStringLiteral("浙A12345"));
    // The server commits; its answer never comes, and it cannot be reached for a while.
    proxy.cutAtNextCommit(PgProxy::Cut::AfterCommit);
    proxy.setRefusing(true);
    clickToolbar(out, QStringLiteral("save"));
    QVERIFY(proxy.cut());
    QCOMPARE(stored(), 1);
    QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown[0].text.contains(QStringLiteral("无法确定这次保存是否已经完成")),
             qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QStringLiteral("程序先查看它是否已经保存")), qPrintable(shown[0].text));
    saveMessagePicture(shown[0], QStringLiteral("ticket-save-unsure.png"));
    QCOMPARE(box(12)->text(), QStringLiteral("浙A12345"));

    // Back: the next 存档 finds the ticket stored and shows it.
    proxy.setRefusing(false);
    clickToolbar(out, QStringLiteral("save"));
    shown = MsgBox::Test::takeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown[0].text, QStringLiteral("送货单 00000001 已经保存。"));
    QCOMPARE(shown[0].icon, MsgBox::Icon::Information);
    saveMessagePicture(shown[0], QStringLiteral("ticket-save-found-stored.png"));
    QCOMPARE(box(0)->text(), QStringLiteral("00000001"));
    QCOMPARE(box(12)->text(), QStringLiteral("浙A12345"));
    QVERIFY(box(12)->isReadOnly());
    QCOMPARE(stored(), 1);
    delete main.data();
    Clock::setFixed({});
}

VORLANE_GUI_TEST_MAIN(tst_server_windows)
#include "tst_server_windows.moc"
