// Every file the program writes, on a disk that fails the write: a full
// disk, a flush that fails, a rename that fails. Each keeps its old content
// whole (or stays missing), leaves no half-written file beside it, and the
// person is told in Chinese what was not saved; the commands end with a
// non-zero exit status.
//
// The file writers are failed through SafeFile's seam, which fails the very
// system call a full disk fails, on any machine. Where the test may mount a
// small tmpfs (as root) it also fills a real disk, for what writes through
// SQLite (the store, the report store, backups) and for the program run as
// a person runs it; elsewhere that part is skipped, saying why.

#include "GuiTest.h"
#include "PgServer.h"
#include "StoredTickets.h"
#include "TestHome.h"
#include "TestStore.h"
#include "TicketFormSession.h"
#include "app/MainLogic.h"
#include "app/StoreCommands.h"
#include "app/gui/StoreGuard.h"
#include "foundation/AppHome.h"
#include "foundation/IniFile.h"
#include "foundation/LocalSecret.h"
#include "foundation/SafeFile.h"
#include "foundation/UserSettings.h"
#include "login/LoginLogic.h"
#include "reports/ReportForm.h"
#include "reports/ReportStore.h"
#include "reports/gui/ReportViewer.h"
#include "reports/gui/ReportWindow.h"
#include "store/StoreBackup.h"
#include "store/StoreCheck.h"
#include "summary/SummaryExport.h"
#include "tickets/TicketSettings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QSettings>
#include <QToolBar>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <unistd.h>

namespace {

using Step = SafeFile::Test::Step;

// What a writer did to its file on the failing disk, and what it said.
struct Disk {
    Step step = Step::Write;
    QString file;
    QByteArray before; // null: there was none
    // File names only, hidden ones included. A temporary file left beside the target shows up as
    // an extra name when this is compared with folderAfter.
    QStringList folderBefore;
    QByteArray after;
    bool existedBefore = false, existsAfter = false;
    QStringList folderAfter;
    QString told;
    bool reported = false; // the writer itself answered that it failed

    // Sorted by name, so two listings of the same files compare equal as lists. Subfolders are not
    // listed, and a folder that does not exist gives an empty list. The cases on the real disk use
    // it as well.
    static QStringList listing(const QString &folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    // The file, with this old content (null: none), before the writer runs.
    void has(const QString &path, const QByteArray &old) {
        file = path;
        before = old;
        existedBefore = !old.isNull();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Null and empty differ here: a null array removes the file, while an empty one that is
        // not null would be written as a file of zero bytes.
        if (!old.isNull())
            writeBytes(path, old);
        else
            QFile::remove(path);
        // Taken after the old content is in place, so the list names the file itself whenever it
        // had content before.
        folderBefore = listing(QFileInfo(path).absolutePath());
    }
    // The failure is static state of SafeFile, not of this Disk: it stays armed until
    // failAt(std::nullopt). A case calls this after its own preparation, so that only the write
    // under test is meant to meet it.
    void failFromNowOn() const { SafeFile::Test::failAt(step); }
    // Called by the writer's case while its home still stands.
    void done(const QString &text, bool failed) {
        // Disarmed before anything else, so that the rest of the case and the teardown of its home
        // run with working writes. The caller's arguments were already worked out by then, with
        // the failure still armed.
        SafeFile::Test::failAt(std::nullopt);
        told = text;
        reported = failed;
        // The file is looked at here and not in the test function, because the case's home is a
        // local of its lambda and is gone once run() returns.
        existsAfter = QFileInfo::exists(file);
        after = existsAfter ? readBytes(file) : QByteArray();
        folderAfter = listing(QFileInfo(file).absolutePath());
    }
};

// Puts the texts of several messages into one string, one after another, so that a failed check
// prints whatever was shown. How many messages there were is checked by the callers.
QString joined(const QList<MsgBox::Shown> &shown) {
    QStringList texts;
    for (const MsgBox::Shown &m : shown)
        texts << m.text;
    return texts.join(QLatin1Char('\n'));
}

// Asked for anew at each call and not kept, because the cases stand up homes of their own and the
// path has to follow the current one.
QString iniPath() {
    return AppHome::filePath(QStringLiteral("login.ini"));
}

// The per-user settings file (the home's own in a test: TestHome sets Qt's paths).
QString userSettingsFile() {
    // The title serves as both organization and application name, and QSettings itself works out
    // the file from them. The ticket printer case checks that a name just saved is really found in
    // this file.
    const QString title = QStringLiteral("Vorlane混凝土送货管理系统");
    return QSettings(UserSettings::format(), QSettings::UserScope, title, title).fileName();
}

// Names a server store, so switching to the embedded store would have to change it. The cases
// compare it byte for byte afterwards.
const QByteArray serverIni = "[LOGIN]\nLoginId=001 张三\n[STORE]\nkind=postgresql\nhost=192.168.1.10\n"
                             "port=5432\ndatabase=vorlane\nuser=vorlane\npassword=\n";

// One row under two columns, with a text cell and a number cell. The export cases need something
// to write; the content of the new file is not checked, since it must never replace the old one.
SummaryExport::Table summaryTable() {
    return {QStringLiteral("送货汇总"),
            QStringLiteral("按日"),
            {QStringLiteral("日期"), QStringLiteral("立方米")},
            {{QStringLiteral("2026-12-15"), 12.5}}};
}

// The department list in the report viewer, for its PDF file.
struct Viewer {
    // Declared first and therefore destroyed last: the destructor deletes the window, then the
    // seams go, and the home goes after both.
    TestHome home;
    SeamRecorder seams;
    // Becomes null by itself if the window is deleted earlier, and the delete in the destructor
    // then does nothing.
    QPointer<ReportWindow> window;
    Viewer() {
        // Both calls answer with a failure text, empty on success. The shipped files are laid out
        // only when the store opened. qFatal ends the whole test program, as no case could go on
        // from here.
        if (!home.openStore().isEmpty() || !AppHome::layOutShippedFiles().isEmpty())
            qFatal("the home could not be laid out");
        testUser().userId = QStringLiteral("admin");
        // The report needs a row to show, so this one is copied into the report store before the
        // window is opened.
        ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"),
                              {QStringLiteral("DeptId"), QStringLiteral("DeptName")},
                              {{QStringLiteral("D001"), QStringLiteral("总公司")}});
        window = qobject_cast<ReportWindow *>(ReportViewer::ShowReport(testStore(), QStringLiteral("Dept")));
    }
    ~Viewer() { delete window.data(); }
    // Finds a toolbar action by its object name. The cases trigger the action directly, so they do
    // not depend on where its button lies.
    QAction *tool(const QString &name) const {
        return child<QToolBar>(window, QStringLiteral("tbarViewer"))->findChild<QAction *>(name);
    }
};

// One case of the seam test. The name goes into the row's label. run() gets a Disk whose step is
// already set and has to call has(), failFromNowOn() and done() in this order, with the write
// between the last two.
struct Writer {
    const char *name;
    std::function<void(Disk &)> run;
};

// Built once, at the first call. The data function stores an index into this list and the test
// function looks the index up again, so both must see the same order.
const QList<Writer> &writers() {
    static const QList<Writer> all = {
        {"login.ini by vorlane --use-embedded",
         [](Disk &d) {
             TestHome home;
             d.has(iniPath(), serverIni);
             QStringList said;
             // The first callback answers with a null string. The two line callbacks feed the same
             // list, so the text checked later holds what the command said through either of them.
             const StoreCommands::Console console{[](const QString &) { return QString(); },
                                                  [&](const QString &l) { said << l; },
                                                  [&](const QString &l) {
                                                      said << l;
                                                  }};
             d.failFromNowOn();
             const int status = StoreCommands::UseEmbedded(console);
             d.done(said.join(QLatin1Char('\n')), status != 0);
         }},
        {"login.ini at a login",
         [](Disk &d) {
             TestHome home;
             QVERIFY(home.openStore().isEmpty());
             // The store is opened first, while writes still work. The content kept is what
             // login.ini holds by then plus an entry for 001 张三, while the login below is by
             // admin, so a rewritten file would differ from it.
             d.has(iniPath(), readBytes(iniPath()) + "[LOGIN]\nLoginId=001 张三\n");
             d.failFromNowOn();
             const LoginLogic::LoginResult r =
                 LoginLogic::Login(testConn(), testUser(), QStringLiteral("admin"), QStringLiteral("888"));
             QCOMPARE(r.outcome, LoginLogic::LoginOutcome::LoggedIn); // the login itself works
             // The outcome stays LoggedIn, so the text in iniError is the only sign that the file
             // was not written. It serves both as the message and as the answer that the write
             // failed.
             d.done(r.iniError, !r.iniError.isEmpty());
         }},
        {"lastticket.txt at 存档",
         [](Disk &d) {
             TicketFormSession s;
             // The old file names this store and the number 00000007, while the ticket saved below
             // becomes 00000001. A file that was replaced after all could not pass for the old
             // one.
             d.has(AppHome::filePath(QStringLiteral("lastticket.txt")),
                   testConn().storeName().toUtf8() + "\n00000007\n");
             s.form.clickToolbar(QStringLiteral("add"));
             s.type(8, QStringLiteral("城建三公司"));
             d.failFromNowOn();
             s.form.clickToolbar(QStringLiteral("save"));
             // Two messages are expected in this order: the success of the ticket, then the
             // warning about the file. value() gives a default message when one is missing, so the
             // comparison fails instead of reading past the list.
             const QList<MsgBox::Shown> shown = s.messages;
             QCOMPARE(shown.value(0).text,
                      QStringLiteral("送货单 00000001 保存成功!")); // the ticket is stored
             QCOMPARE(shown.value(1).icon, MsgBox::Icon::Warning);
             saveMessagePicture(shown.value(1), QStringLiteral("full-disk-last-ticket.png"));
             d.done(shown.value(1).text, shown.value(1).icon == MsgBox::Icon::Warning);
         }},
        {"vorlane.ini laid out at the first start",
         [](Disk &d) {
             TestHome home;
             // The null content means that no vorlane.ini exists, which is the state at a first
             // start. Afterwards it must still be missing, not present and empty.
             d.has(AppHome::filePath(QStringLiteral("vorlane.ini")), QByteArray());
             d.failFromNowOn();
             const QString failure = AppHome::layOutShippedFiles();
             d.done(failure, !failure.isEmpty());
         }},
        {"CSV export of the summary",
         [](Disk &d) {
             TestHome home;
             // has() creates the folder "out" and puts only the old export there, so the listing
             // holds one name before the write and any second name afterwards is a leftover.
             d.has(home.file(QStringLiteral("out/汇总.csv")), "old,csv\r\n");
             QString reason;
             d.failFromNowOn();
             const bool written = SummaryExport::WriteCsv(summaryTable(), d.file, &reason);
             d.done(reason, !written);
         }},
        {"XLSX export of the summary",
         [](Disk &d) {
             TestHome home;
             // The old content need not be a real workbook, because it is only compared as bytes.
             d.has(home.file(QStringLiteral("out/汇总.xlsx")), "PK old workbook");
             QString reason;
             d.failFromNowOn();
             const bool written = SummaryExport::WriteXlsx(summaryTable(), d.file, &reason);
             d.done(reason, !written);
         }},
        {"PDF export of a report",
         [](Disk &d) {
             Viewer v;
             d.has(v.home.file(QStringLiteral("out/部门.pdf")), "%PDF-1.4 old\n%%EOF\n");
             // Answers the file dialog of the export in advance with the path that already holds
             // an old PDF, so the export has to replace an existing file.
             FileDialogs::Test::queueFile(d.file);
             d.failFromNowOn();
             v.tool(QStringLiteral("cmdExport"))->trigger();
             const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
             // One picture for the three steps, since they would all save it under the same name.
             if (d.step == Step::Write)
                 saveMessagePicture(shown.value(0), QStringLiteral("full-disk-pdf-export.png"));
             // Counts as reported only with exactly one message, and that a warning. The size is
             // tested first, so shown[0] is not read from an empty list.
             d.done(joined(shown), shown.size() == 1 && shown[0].icon == MsgBox::Icon::Warning);
         }},
        {"report printed to a PDF file",
         [](Disk &d) {
             Viewer v;
             d.has(v.home.file(QStringLiteral("out/打印.pdf")), "%PDF-1.4 old\n%%EOF\n");
             PrinterSeam::Test::redirectToPdf(v.home.file(QStringLiteral("printer.pdf")));
             // The queued answer holds its own copy of the path and does not refer to the Disk.
             const QString file = d.file;
             PrinterSeam::Test::queuePrint([file](QPrinter &printer) {
                 printer.setOutputFileName(file); // 打印到文件 in the print dialog
                 return true;
             });
             d.failFromNowOn();
             v.tool(QStringLiteral("cmdPrint"))->trigger();
             PrinterSeam::Test::redirectToPdf(QString());
             const QList<MsgBox::Shown> shown = MsgBox::Test::takeShown();
             d.done(joined(shown), shown.size() == 1 && shown[0].icon == MsgBox::Icon::Warning);
         }},
        {"ticket printer in the per-user settings",
         [](Disk &d) {
             TestHome home;
             QVERIFY(TicketSettings::SaveTicketPrinterName(QStringLiteral("旧的打印机")));
             // Makes sure that the file this case is about to watch is the one the settings are
             // really written to. Without it, an untouched file would prove nothing.
             QVERIFY(readBytes(userSettingsFile()).contains("TicketPrinter=旧的打印机"));
             // Writes the same bytes back. The call is made to record the content and the listing
             // that the test compares later.
             d.has(userSettingsFile(), readBytes(userSettingsFile()));
             d.failFromNowOn();
             const bool saved = TicketSettings::SaveTicketPrinterName(QStringLiteral("办公室激光打印机"));
             d.done(UserSettings::lastFailure(), !saved);
             // Asked after the failure is disarmed. The name that could not be saved must not live
             // on in memory: a reader still gets the old printer, in agreement with the file.
             QCOMPARE(TicketSettings::TicketPrinterName(), QStringLiteral("旧的打印机"));
         }},
        {"main window placement in the per-user settings",
         [](Disk &d) {
             TestHome home;
             QVERIFY(TicketSettings::SaveTicketPrinterName(QStringLiteral("送货单打印机")));
             d.has(userSettingsFile(), readBytes(userSettingsFile()));
             d.failFromNowOn();
             const bool saved = MainLogic::SavePlacement({10, 20, 9000, 7000});
             d.done(UserSettings::lastFailure(), !saved);
             // The printer shares the settings file with the placement, so it must survive the
             // failed write. The placement was never saved before and reads as the default, not as
             // 10, 20, 9000, 7000.
             QCOMPARE(TicketSettings::TicketPrinterName(), QStringLiteral("送货单打印机"));
             QCOMPARE(MainLogic::ReadPlacement().placement, MainLogic::Placement());
         }},
        {"secret.key for the first protected password",
         [](Disk &d) {
             TestHome home;
             // With no key file there, protect() has to write one first. An empty optional is its
             // answer when that fails.
             d.has(LocalSecret::keyFilePath(), QByteArray());
             QString error;
             d.failFromNowOn();
             const std::optional<QString> stored = LocalSecret::protect(QStringLiteral("口令"), &error);
             d.done(error, !stored);
         }},
    };
    return all;
}

// A small disk of its own (a tmpfs) over an empty folder, filled to its last
// byte by fill(); mounting needs root.
class SmallDisk {
public:
    // Mounts 16 MB of memory over the folder, which hides whatever lay in it until the unmount.
    // The path is kept as encoded bytes because the system calls take a char pointer.
    explicit SmallDisk(const QString &folder) : folder_(QFile::encodeName(folder)) {
        mounted_ =
            ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0755") == 0;
        if (!mounted_)
            why_ = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallDisk() {
        // MNT_DETACH takes the mount away at once even while files on it are still open. That
        // matters here, since the disk is unmounted before the home, which may still hold its
        // store open.
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time, so there is none.
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }
    // Nothing more fits: every write from now on fails with "no space left".
    void fill() const {
        // O_APPEND lets a second call go on at the end of the filler instead of overwriting it, so
        // fill() can be repeated.
        const int fd = ::open((folder_ + "/filler").constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        const QByteArray block(1 << 16, 'x');
        // Starts with blocks of 65536 bytes and halves the size whenever a write fails or comes
        // back short: 32768, 16384 and so on down to 1, then 0 ends the loop. The small sizes take
        // up what the large ones left. With fd below 0 the loop does not run.
        for (qsizetype size = block.size(); fd >= 0 && size > 0; size /= 2) {
            while (::write(fd, block.constData(), static_cast<size_t>(size)) == size) {
            }
        }
        ::close(fd);
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    QString why_;
};

// The default of -1 is no exit code of the program; vorlane() below also gives it for a run that
// did not end normally.
struct Ran {
    int status = -1;
    QString err;
};

// The program as a person runs it, in the current home.
Ran vorlane(const QStringList &args, const QByteArray &input = {}) {
    QProcess p;
    p.start(QStringLiteral(VORLANE_PROGRAM), args);
    p.waitForStarted();
    // The input goes in through standard input, and closing the channel gives the program an end
    // of input, so a read there cannot wait for more until the minute below is over.
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000))
        p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

// Counts the rows of TranMain through the test's own connection, so a ticket that was only half
// saved but left a row would be counted too.
int storedTickets() {
    return testConn().open(QStringLiteral("select SBNO from TranMain")).recordCount();
}

// One case on the real disk. run() gets a home whose folder is the mounted disk, still with room
// on it. The case prepares its files first and calls fill() just before the write under test.
struct OnTheDisk {
    const char *name;
    std::function<void(TestHome &, const SmallDisk &)> run;
};

// Indexed by the rows of onARealFullDisk_data, in the same way as writers().
const QList<OnTheDisk> &onTheDisk() {
    static const QList<OnTheDisk> all = {
        {"vorlane --use-embedded",
         [](TestHome &, const SmallDisk &disk) {
             writeBytes(iniPath(), serverIni);
             disk.fill();
             // The program runs as a process of its own, which the seam armed in this process does
             // not reach. The failure comes from the filled disk itself.
             const Ran ran = vorlane({QStringLiteral("--use-embedded")});
             QVERIFY2(ran.status != 0, qPrintable(ran.err));
             QVERIFY2(ran.err.contains(QStringLiteral("磁盘已满")), qPrintable(ran.err));
             QCOMPARE(readBytes(iniPath()), serverIni);
         }},
        {"vorlane --use-server",
         [](TestHome &, const SmallDisk &disk) {
             // The database is on a server and not in the home, so the write that fails for lack
             // of room in the home is the one to login.ini.
             const ServerAddress server = TestStore::emptyDatabase();
             const QByteArray before = "[LOGIN]\nLoginId=001 张三\n";
             writeBytes(iniPath(), before);
             disk.fill();
             // The address is an argument, while the password follows on standard input, ended by
             // a newline.
             const Ran ran =
                 vorlane({QStringLiteral("--use-server"), server.url()}, server.password.toUtf8() + "\n");
             QVERIFY2(ran.status != 0, qPrintable(ran.err));
             QVERIFY2(ran.err.contains(QStringLiteral("磁盘已满")), qPrintable(ran.err));
             // The sentence that announces the new store must not appear, since the computer goes
             // on with its old login.ini.
             QVERIFY2(!ran.err.contains(QStringLiteral("本电脑今后使用")), qPrintable(ran.err));
             QCOMPARE(readBytes(iniPath()), before);
         }},
        {"vorlane --restore",
         [](TestHome &home, const SmallDisk &disk) {
             QVERIFY(home.openStore().isEmpty());
             storeTicket({.number = QStringLiteral("00000001")});
             const QString copy = home.file(QStringLiteral("ERP-copy.MDB"));
             // The copy is made between the two tickets: it holds 00000001, the store holds both.
             // A restore that went through would therefore change the store's bytes.
             QVERIFY(QFile::copy(home.storeFile(), copy));
             storeTicket({.number = QStringLiteral("00000002")});
             // The store is let go before its bytes are read and before a second process works on
             // the same file.
             home.store.release();
             const QByteArray before = readBytes(home.storeFile());
             disk.fill();
             const Ran ran = vorlane({QStringLiteral("--restore"), copy});
             QVERIFY2(ran.status != 0, qPrintable(ran.err));
             QVERIFY2(ran.err.contains(QStringLiteral("磁盘已满")), qPrintable(ran.err));
             QCOMPARE(readBytes(home.storeFile()), before);
             // Nothing but the store may be left in its folder, neither a part of the restored
             // file nor anything written beside it.
             QCOMPARE(Disk::listing(home.file(QStringLiteral("rpt"))),
                      QStringList{QStringLiteral("ERP.MDB")});
         }},
        {"login.ini at a login",
         [](TestHome &home, const SmallDisk &disk) {
             QVERIFY(home.openStore().isEmpty());
             const QByteArray before = readBytes(iniPath()) + "[LOGIN]\nLoginId=001 张三\n";
             writeBytes(iniPath(), before);
             disk.fill();
             const LoginLogic::LoginResult r =
                 LoginLogic::Login(testConn(), testUser(), QStringLiteral("admin"), QStringLiteral("888"));
             QCOMPARE(r.outcome, LoginLogic::LoginOutcome::LoggedIn);
             QVERIFY2(r.iniError.contains(QStringLiteral("磁盘已满")), qPrintable(r.iniError));
             QCOMPARE(readBytes(iniPath()), before);
         }},
        {"存档 of a ticket",
         [](TestHome &home, const SmallDisk &disk) {
             QVERIFY(home.openStore().isEmpty());
             testUser().userId = QStringLiteral("admin");
             storeTicket({.number = QStringLiteral("00000001")});
             TicketForm form(testConn(), testUser());
             QList<MsgBox::Shown> shown;
             // Messages are collected instead of shown, and each gets the answer of a box that
             // nobody answered, so the case does not wait for a click.
             form.setPresenter([&](const MsgBox::Shown &m) {
                 shown << m;
                 return MsgBox::unanswered(m.buttons);
             });
             form.load();
             form.clickToolbar(QStringLiteral("add"));
             const QString company = QString(60, QChar(0x57CE)); // 城…
             form.setText(8, company);
             disk.fill();
             form.clickToolbar(QStringLiteral("save"));
             QVERIFY2(shown.value(0).text.startsWith(QStringLiteral("数据保存出错。")),
                      qPrintable(shown.value(0).text));
             QVERIFY2(shown.value(0).text.contains(QStringLiteral("磁盘已满")),
                      qPrintable(shown.value(0).text));
             // The one row is the ticket stored before the disk was filled; the new one left none.
             QCOMPARE(storedTickets(), 1);
             // The typed ticket stays in the window, to be saved once there is room.
             QVERIFY(form.adding());
             QCOMPARE(form.text(8), company);
             QVERIFY(StoreCheck::check(home.storeFile(), StoreCheck::Depth::Full).good());
         }},
        {"the report store at 打印",
         [](TestHome &home, const SmallDisk &disk) {
             QVERIFY(home.openStore().isEmpty());
             const QStringList columns{QStringLiteral("DeptId"), QStringLiteral("DeptName")};
             ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"), columns,
                                   {{QStringLiteral("D001"), QStringLiteral("总公司")}});
             // 20000 names of 40 characters at 3 bytes each in UTF-8 come to 2,400,000 bytes. Free
             // space inside the store's own pages could take a few rows, but not this many.
             QList<QStringList> many;
             for (int i = 0; i < 20000; ++i)
                 many << QStringList{QStringLiteral("D%1").arg(i), QString(40, QChar(0x90E8))};
             disk.fill();
             // CopyRows reports the failure by throwing, so reaching QFAIL means that the rows
             // went in.
             try {
                 ReportStore::CopyRows(testReports(), QStringLiteral("DeptInfo"), columns, many);
                 QFAIL("copied onto a full disk");
             } catch (const DbError &e) {
                 QVERIFY2(e.description().contains(QStringLiteral("磁盘已满")), qPrintable(e.description()));
             }
             // Still the one row from before: the failed copy neither emptied the table nor left
             // some of the 20000 rows behind.
             QCOMPARE(testReports().open(QStringLiteral("select * from DeptInfo")).recordCount(), 1);
         }},
        {"the backup at the program's end",
         [](TestHome &home, const SmallDisk &disk) {
             QVERIFY(home.openStore().isEmpty());
             storeTicket({.number = QStringLiteral("00000001")});
             disk.fill();
             StoreCopy copy(StoreBackup::storeFile(), StoreBackup::folder(),
                            QDateTime(QDate(2026, 12, 15), QTime(18, 0)), 30);
             // Does the whole copy within this call, so the outcome can be asked for right after
             // it.
             copy.runToEnd();
             QCOMPARE(copy.outcome(), StoreCopy::Outcome::WriteFailed);
             const QString told = StoreGuard::failureText(copy);
             QVERIFY2(told.contains(QStringLiteral("磁盘")), qPrintable(told));
             // A copy that could not be finished must be gone from the backup folder, where it
             // might be taken for a good backup.
             QCOMPARE(Disk::listing(StoreBackup::folder()), QStringList());
             QVERIFY(StoreCheck::check(home.storeFile(), StoreCheck::Depth::Full).good());
         }},
    };
    return all;
}

} // namespace

// Two data-driven tests over the two lists above. The first runs each writer with each failing
// step and compares the Disk records in one place. The second lets each case make its own checks
// on a filled tmpfs.
class tst_full_disk : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyWriterKeepsItsFile_data();
    void everyWriterKeepsItsFile();
    void onARealFullDisk_data();
    void onARealFullDisk();
};

void tst_full_disk::everyWriterKeepsItsFile_data() {
    QTest::addColumn<int>("writer");
    QTest::addColumn<Step>("step");
    const std::pair<const char *, Step> steps[] = {
        {"write", Step::Write}, {"flush", Step::Flush}, {"rename", Step::Rename}};
    // Pairs each writer with each step: 11 writers and 3 steps give 33 rows, such as "login.ini at
    // a login, flush fails".
    for (int i = 0; i < writers().size(); ++i) {
        for (const auto &[stepName, step] : steps)
            QTest::addRow("%s, %s fails", writers()[i].name, stepName) << i << step;
    }
}

void tst_full_disk::everyWriterKeepsItsFile() {
    QFETCH(int, writer);
    QFETCH(Step, step);
    Disk disk;
    disk.step = step;
    writers()[writer].run(disk);
    // Needed although done() disarms too: a QVERIFY that fails inside a case returns from its
    // lambda before done() is reached, and the failure would stay armed for the next row.
    SafeFile::Test::failAt(std::nullopt);
    // A failed check inside the lambda ends only the lambda. The record may then be half filled,
    // and comparing it would only add misleading failures.
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(disk.reported, qPrintable(disk.told));
    // Checked apart from the content, because a null and an empty QByteArray compare equal: a file
    // created empty where there was none would pass the next line.
    QCOMPARE(disk.existsAfter, disk.existedBefore);
    QCOMPARE(disk.after, disk.before);
    QCOMPARE(disk.folderAfter, disk.folderBefore); // nothing half-written left beside it
    // Told in Chinese, naming the file and why.
    QVERIFY2(disk.told.contains(QStringLiteral("磁盘已满")), qPrintable(disk.told));
    QVERIFY2(disk.told.contains(QFileInfo(disk.file).fileName()), qPrintable(disk.told));
}

void tst_full_disk::onARealFullDisk_data() {
    QTest::addColumn<int>("writer");
    for (int i = 0; i < onTheDisk().size(); ++i)
        QTest::newRow(onTheDisk()[i].name) << i;
}

void tst_full_disk::onARealFullDisk() {
    QFETCH(int, writer);
    // The home comes first because its folder is the mount point. Destruction runs the other way:
    // the disk is unmounted, then the home goes.
    TestHome home;
    const SmallDisk disk(home.path());
    if (!disk.mounted())
        QSKIP(qPrintable(QStringLiteral("no small disk of its own can be mounted here (%1; it needs root): "
                                        "the file writers are failed through SafeFile's seam above")
                             .arg(disk.why())));
    onTheDisk()[writer].run(home, disk);
}

VORLANE_GUI_TEST_MAIN(tst_full_disk)
#include "tst_full_disk.moc"
