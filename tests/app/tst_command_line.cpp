// The program's command line, as a person types it in a shell: a mistake is
// told with the usage line and ends the program with status 2; Qt's own
// options reach Qt.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace {

struct Ran {
    int status = -1; // -1: it did not end by itself
    QString out;
    QString err;
};

// The program, told to end once its login window is shown (a start that is
// no mistake ends with 0 there).
Ran vorlane(const QStringList &args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VORLANE_STARTUP_PROBE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VORLANE_PROGRAM), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class tst_command_line : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mistakesAreTold_data();
    void mistakesAreTold();
    void qtOptionsReachQt();
};

void tst_command_line::mistakesAreTold_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said"); // the first line on standard error
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")}
                                    << QStringLiteral("vorlane：不认识的选项“--bogus”。");
    QTest::newRow("unknown after a Qt option")
        << QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-x")}
        << QStringLiteral("vorlane：不认识的选项“-x”。");
    QTest::newRow("a file") << QStringList{QStringLiteral("送货单.txt")}
                            << QStringLiteral("vorlane：不接受参数“送货单.txt”。");
    QTest::newRow("a Qt option without its value")
        << QStringList{QStringLiteral("-style")} << QStringLiteral("vorlane：选项“-style”后面缺少它的值。");
}

void tst_command_line::mistakesAreTold() {
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    const Ran ran = vorlane(args);
    QCOMPARE(ran.status, 2);
    const QStringList lines = ran.err.split(QLatin1Char('\n'));
    QCOMPARE(lines.value(0), said);
    QCOMPARE(lines.value(1), QStringLiteral("用法：vorlane [选项]"));
    QCOMPARE(lines.value(2), QStringLiteral("运行 vorlane --help 查看全部选项。"));
    QVERIFY2(ran.out.isEmpty(), qPrintable(ran.out)); // no login window was shown
}

void tst_command_line::qtOptionsReachQt() {
    for (const QStringList &args :
         {QStringList{},
          QStringList{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-style"),
                      QStringLiteral("Fusion")},
          QStringList{QStringLiteral("--style=Fusion"), QStringLiteral("-reverse")}}) {
        const Ran ran = vorlane(args);
        QVERIFY2(ran.status == 0, qPrintable(args.join(QLatin1Char(' ')) + QLatin1Char('\n') + ran.err));
        QCOMPARE(ran.out, QStringLiteral("login window shown\n"));
    }
}

QTEST_GUILESS_MAIN(tst_command_line)
#include "tst_command_line.moc"
