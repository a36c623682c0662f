// The windows on a server store: a server that cannot be used at start shows
// its reason on the way of a store that cannot be opened, and a ticket window
// that loses its server keeps the typed ticket until it can be saved, once.

#include "GuiTest.h"
#include "PgProxy.h"
#include "TestHome.h"
#include "TestStore.h"
#include "app/gui/AppFlow.h"
#include "app/gui/MainWindow.h"
#include "app/gui/WorkingWindows.h"
#include "foundation/Clock.h"
#include "store/StoreSetting.h"
#include "tickets/TicketForm.h"
#include "tickets/gui/TicketWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolBar>
#include <QtEndian>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// A server that answers as PostgreSQL does while it starts again after a
// crash: the first connection is refused with "not yet accepting
// connections"; by the next one (the program's ping) it is up, and refuses
// the password it asks for.
class StartingServer {
public:
    StartingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(listener_, 8) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            qFatal("no listening socket for the starting server");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (int answered = 0;; ++answered) {
                const int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0)
                    return; // closed: the test is over
                answer(fd, answered == 0);
                ::close(fd);
            }
        });
    }
    ~StartingServer() {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    static bool readAll(int fd, char *into, size_t size) {
        while (size > 0) {
            const ssize_t n = ::read(fd, into, size);
            if (n <= 0)
                return false;
            into += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    void answer(int fd, bool stillStarting) {
        ++connections_;
        // The start-up packet, after any requests for encryption, which are declined.
        for (;;) {
            unsigned char head[8];
            if (!readAll(fd, reinterpret_cast<char *>(head), sizeof head))
                return;
            const quint32 length = qFromBigEndian<quint32>(head);
            const quint32 code = qFromBigEndian<quint32>(head + 4);
            if (code == 80877103 || code == 80877104) { // SSLRequest, GSSENCRequest
                if (::write(fd, "N", 1) != 1)
                    return;
                continue;
            }
            QByteArray rest(qMax<int>(0, static_cast<int>(length) - 8), Qt::Uninitialized);
            if (!readAll(fd, rest.data(), static_cast<size_t>(rest.size())))
                return;
            break;
        }
        QByteArray fields = stillStarting
                                ? QByteArray("SFATAL") + '\0' + "VFATAL" + '\0' + "C57P03" + '\0' +
                                      "Mthe database system is not yet accepting connections" + '\0' +
                                      "DConsistent recovery state has not been yet reached." + '\0'
                                : QByteArray("SFATAL") + '\0' + "VFATAL" + '\0' + "C28P01" + '\0' +
                                      "Mpassword authentication failed for user \"vorlane\"" + '\0';
        fields += '\0';
        QByteArray message("E");
        unsigned char length[4];
        qToBigEndian<quint32>(static_cast<quint32>(fields.size() + 4), length);
        message.append(reinterpret_cast<const char *>(length), 4);
        message += fields;
        [[maybe_unused]] const ssize_t sent =
            ::write(fd, message.constData(), static_cast<size_t>(message.size()));
    }

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_ = 0;
    std::thread thread_;
};

} // namespace

class tst_server_windows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void serverDownAtStart();
    void serverStartingAtStart();
    void ticketKeptWhileTheServerIsGone();
    void ticketSavedOnceWhenTheCommitIsLost();
};

void tst_server_windows::initTestCase() {
    qputenv("VORLANE_TEST_STORE", "postgresql");
    qputenv("PGSSLMODE", "disable"); // the proxy reads the protocol in the clear
    TestStore::server();
}

void tst_server_windows::serverDownAtStart() {
    TestHome home;
    SeamRecorder seams;
    TestStore::server().stop();
    auto flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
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
    flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
    QVERIFY(flow->start());
    auto *users = child<QComboBox>(flow->loginWindow(), QStringLiteral("Combo1"));
    QVERIFY(users);
    QCOMPARE(users->itemText(0), QStringLiteral("admin 系统管理员"));
    delete flow->loginWindow();
}

// While the server starts again after a crash it refuses every connection
// for a while; the clerk is told so, and not to change a password that is
// right, even when the server is up by the time the program asks again.
void tst_server_windows::serverStartingAtStart() {
    TestHome home;
    SeamRecorder seams;
    const StartingServer starting;
    ServerAddress address = home.server();
    address.host = QStringLiteral("127.0.0.1");
    address.port = starting.port();
    QString why;
    QVERIFY2(StoreSetting::writeServer(home.file(QStringLiteral("login.ini")), address, &why),
             qPrintable(why));
    auto flow = std::make_unique<AppFlow>(testStore(), testUser(), testWindows(), testSkin());
    QVERIFY(!flow->start());
    QVERIFY(starting.connections() >= 2); // refused, then up by the ping

    const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("初始化设置"));
    QVERIFY2(
        shown[0].text.startsWith(
            QStringLiteral("数据库服务器 127.0.0.1（端口 %1）正在启动，还不接受连接").arg(starting.port())),
        qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(QStringLiteral("请稍等一会儿再试")), qPrintable(shown[0].text));
    QVERIFY2(!shown[0].text.contains(QStringLiteral("pg_hba.conf")), qPrintable(shown[0].text));
    saveMessagePicture(shown[0], QStringLiteral("server-starting.png"));
    QTRY_VERIFY(findTopLevel(QStringLiteral("frmDBSet")));
    QTest::mouseClick(
        child<QPushButton>(findTopLevel(QStringLiteral("frmDBSet")), QStringLiteral("Command1(1)")),
        Qt::LeftButton);
    QTRY_VERIFY(!findTopLevel(QStringLiteral("frmDBSet")));
}

void tst_server_windows::ticketKeptWhileTheServerIsGone() {
    TestHome home;
    SeamRecorder seams;
    Clock::setFixed(QDateTime(QDate(2026, 12, 15), QTime(9, 30)));
    QPointer<MainWindow> main = openMainWindow(home, QStringLiteral("admin"), QSize(1100, 800));
    QPointer<TicketWindow> out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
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
    QPointer<TicketWindow> out = qobject_cast<TicketWindow *>(main->openFunction(QStringLiteral("打印送货")));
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
