/*
 * Runs the program's plain helper functions against tables of input and expected output, using Qt
 * Test. Text, date and scrambler functions are called directly with no set-up. Settings tests
 * write bytes to a file in a fresh TestHome, call IniFile or UserSettings on it and compare the
 * values or bytes that come back. Database tests call openStore first, go on only if it returns
 * empty text, and then reach the store through testConn() and the signed-in user through
 * testUser(). Those two are shared accessors, so a test sets the user id it needs itself.
 */
#include "TestHome.h"
#include "TestStore.h"
#include "foundation/IniFile.h"
#include "foundation/Passwords.h"
#include "foundation/PlainText.h"
#include "foundation/UserSettings.h"
#include "rights/UserRights.h"
#include "store/RecordHelpers.h"

#include <QFile>
#include <QSettings>
#include <QStringEncoder>
#include <QTest>

using namespace RecordHelpers;

// Qt Test finds the tests through the private slots, so a test must be declared here to run. For a
// slot X with a partner X_data, the partner runs first and fills the table, then X runs once per
// row and picks up the columns with QFETCH. The names must match exactly, or X runs without its
// rows and QFETCH fails.
class tst_helpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void getIniValue_data();
    void getIniValue();
    void getIniValueRemovesEmptyKeyOnly();
    void iniWriteKeepsOtherBytes();
    void iniWriteAllInOneGo();
    void iniWriteRoundTrip_data();
    void iniWriteRoundTrip();
    void iniWriteRefusesReadOnlyFile();
    void iniReadsChineseCodePage();
    void userSettingsReadAndWriteQtsOwnForm();
    void plainTextKept_data();
    void plainTextKept();

    void codeOfItem_data();
    void codeOfItem();
    void formatDateStr_data();
    void formatDateStr();
    void nullToStr();

    void scramblePwd();
    void scramblePwdRejectsBrokenText();
    void passwordsHashedWithArgon2id();

    void recordSetNavigation();
    void lookupAndBuildSelect();

    void getNextBillNo_data();
    void getNextBillNo();
    void getNextBillNoRefusesNonNumber_data();
    void getNextBillNoRefusesNonNumber();
    void getNextBillNoUsesTheIndex();

    void checkRight_data();
    void checkRight();
    void checkRightFailsLoudly();
};

// ---------------------------------------------------------------- settings file

void tst_helpers::getIniValue_data() {
    // The content is a byte array, not a QString, because line ends and encoding are part of what
    // is tested. Column names and types must agree with the QFETCH lines in getIniValue.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("[LOGIN]\nLoginId=001 张三\n") << QStringLiteral("001 张三");
    QTest::newRow("names ignore case") << QByteArray("[login]\nloginid=abc\n") << QStringLiteral("abc");
    QTest::newRow("blanks around") << QByteArray("[ LOGIN ]\n  LoginId =  abc  \n") << QStringLiteral("abc");
    QTest::newRow("quoted keeps blanks")
        << QByteArray("[LOGIN]\nLoginId=\" a b \"\n") << QStringLiteral(" a b ");
    // The carriage return belongs to the line end and must not stay on the value, which would
    // otherwise be four characters long.
    QTest::newRow("crlf") << QByteArray("[LOGIN]\r\nLoginId=abc\r\n") << QStringLiteral("abc");
    QTest::newRow("other section") << QByteArray("[OTHER]\nLoginId=abc\n") << QString();
    QTest::newRow("missing key") << QByteArray("[LOGIN]\nserver=x\n") << QString();
    QTest::newRow("empty file") << QByteArray() << QString();
    // The explicit length is needed because the first byte is zero: measured as a C string this
    // content would be empty. The ten written bytes and the literal's closing zero make 11.
    QTest::newRow("garbage") << QByteArray("\x00\xff\xfe[\x01=\x02\n\x80\x81", 11) << QString();
    QTest::newRow("first of two") << QByteArray("[LOGIN]\nLoginId=a\nLoginId=b\n") << QStringLiteral("a");
    // The limit counts UTF-8 bytes, not characters. 300 one-byte letters leave 254; in the next
    // row 84 three-byte characters take 252 bytes and fit, while an 85th would end at byte 255.
    QTest::newRow("300 characters cut at 254 bytes") << "[LOGIN]\nLoginId=" + QByteArray(300, 'x') + "\n"
                                                     << QString(254, QLatin1Char('x'));
    // 100 Chinese characters are 300 bytes: the cut keeps whole characters only.
    QTest::newRow("cut never splits a character")
        << "[LOGIN]\nLoginId=" + QString(100, QChar(0x4E2D)).toUtf8() + "\n"
        << QString(84, QChar(0x4E2D));
}

// Each row gets its own TestHome, so no row sees a file left by another. The third argument is the
// default: it is empty here, so a missing section or key shows up as empty text.
void tst_helpers::getIniValue() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    writeBytes(ini, content);
    QCOMPARE(IniFile::readOrStore(QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QString(), ini),
             expected);
}

// readOrStore can change the file it reads, and this pins the three cases: nothing to read and no
// default, a key with an empty value, and a missing key with a default.
void tst_helpers::getIniValueRemovesEmptyKeyOnly() {
    TestHome home;
    // Not login.ini: with a server store the home's login.ini names it.
    const QString ini = home.file(QStringLiteral("settings.ini"));

    // A missing file stays missing.
    QCOMPARE(IniFile::readOrStore(QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QString(), ini),
             QString());
    QVERIFY(!QFile::exists(ini));

    // An empty value is removed; the rest of the file stays.
    writeBytes(ini, "[LOGIN]\nserver=s1\nLoginId=\ndb=d1\n");
    // Reading is what deletes the line here. Going by the bytes compared below, the whole line
    // goes, its line break included, and the lines before and after it close up.
    QCOMPARE(IniFile::readOrStore(QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QString(), ini),
             QString());
    QCOMPARE(readBytes(ini), QByteArray("[LOGIN]\nserver=s1\ndb=d1\n"));

    // A non-empty default is written and returned.
    QCOMPARE(IniFile::readOrStore(QStringLiteral("LOGIN"), QStringLiteral("uid"), QStringLiteral("sa"), ini),
             QStringLiteral("sa"));
    // Plain read takes no default, so getting "sa" back shows that the value reached the file and
    // was not just handed back by readOrStore.
    QCOMPARE(IniFile::read(ini, QStringLiteral("LOGIN"), QStringLiteral("uid")), QStringLiteral("sa"));
}

// A write must touch nothing but the line it concerns: comments, blank lines, other sections, CRLF
// line ends and even the missing break at the end of the file stay as they were. The expected
// bytes are derived from the untouched original each time, so the writes can be followed one after
// the other.
void tst_helpers::iniWriteKeepsOtherBytes() {
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    const QByteArray before =
        "; comment\r\n[OTHER]\r\nx=1\r\n\r\n[LOGIN]\r\nserver=s\r\nLoginId=old\r\n\r\n[LAST]\r\ny=2";
    writeBytes(ini, before);

    QVERIFY(IniFile::write(ini, QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QStringLiteral("新")));
    QCOMPARE(readBytes(ini),
             QByteArray(before).replace("LoginId=old", "LoginId=" + QStringLiteral("新").toUtf8()));

    // The lower-case name must find the existing [LOGIN] instead of adding a second section. The
    // new key goes directly after the section's last key, before the blank line that separates it
    // from [LAST], and takes the file's CRLF line end.
    QVERIFY(IniFile::write(ini, QStringLiteral("login"), QStringLiteral("db"), QStringLiteral("erp")));
    QCOMPARE(readBytes(ini),
             QByteArray(before).replace("LoginId=old\r\n",
                                        "LoginId=" + QStringLiteral("新").toUtf8() + "\r\ndb=erp\r\n"));

    // A new section goes at the end, after a line break the file lacked.
    QVERIFY(IniFile::write(ini, QStringLiteral("NEW"), QStringLiteral("k"), QStringLiteral("v")));
    // The break added after "y=2" is a bare line feed, while the new section's own lines end in
    // CRLF like the rest of the file.
    QVERIFY(readBytes(ini).endsWith("[LAST]\r\ny=2\n[NEW]\r\nk=v\r\n"));
}

// writeAll must give the same result as a series of single writes, but replace the file once, so
// that a reader cannot meet a half-updated set of keys.
void tst_helpers::iniWriteAllInOneGo() {
    TestHome home;
    const QString one = home.file(QStringLiteral("one.ini")), each = home.file(QStringLiteral("each.ini"));
    const QByteArray before = "; comment\r\n[LOGIN]\r\nLoginId=old\r\nuid=sa\r\n\r\n[LAST]\r\ny=2\r\n";
    writeBytes(one, before);
    writeBytes(each, before);
    // The three keys cover different paths: "server" is new and not ASCII, " erp " has outer
    // blanks that must survive reading, and "UID" has to replace the existing "uid" line despite
    // the different case.
    const QList<std::pair<QString, QString>> keys{{QStringLiteral("server"), QStringLiteral("新服务器")},
                                                  {QStringLiteral("db"), QStringLiteral(" erp ")},
                                                  {QStringLiteral("UID"), QStringLiteral("clerk")}};
    int replacements = 0;
    // The hook counts how often the file is replaced. It holds a reference to the local counter,
    // so it is taken out as soon as the call is done.
    IniFile::Test::setBeforeReplace([&](const QString &) { ++replacements; });
    QVERIFY(IniFile::writeAll(one, QStringLiteral("LOGIN"), keys));
    IniFile::Test::setBeforeReplace({});
    QCOMPARE(replacements, 1);
    // The same bytes as writing the keys one after the other.
    for (const auto &[key, value] : keys)
        QVERIFY(IniFile::write(each, QStringLiteral("LOGIN"), key, value));
    QCOMPARE(readBytes(one), readBytes(each));
    QCOMPARE(IniFile::read(one, QStringLiteral("LOGIN"), QStringLiteral("db")), QStringLiteral(" erp "));

    // One value that cannot be kept: none is written.
    QString error;
    // A line break inside a value would split the line in two, so "pwd" is refused. "server" comes
    // first and is valid by itself, so this also shows that values are checked before the file is
    // touched: the old server name must still be there.
    QVERIFY(!IniFile::writeAll(
        one, QStringLiteral("LOGIN"),
        {{QStringLiteral("server"), QStringLiteral("s2")}, {QStringLiteral("pwd"), QStringLiteral("a\nb")}},
        &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readBytes(one), readBytes(each));
}

// These values contain characters with a meaning in the file format, so they come back intact only
// if writer and reader agree on quoting. Blanks at the ends would be trimmed if unquoted, and
// outer quotes would be taken for the format's own.
void tst_helpers::iniWriteRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("chinese") << QStringLiteral("001 张三");
    QTest::newRow("blanks at both ends") << QStringLiteral("  admin  ");
    QTest::newRow("quotes") << QStringLiteral("\"quoted\"");
    QTest::newRow("quote inside") << QStringLiteral("O'Brien \"x");
    QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c");
    QTest::newRow("section-like") << QStringLiteral("[LOGIN]");
    QTest::newRow("empty") << QString();
    // read returns the full 300 characters; the cut at 254 bytes belongs to readOrStore.
    QTest::newRow("300 characters") << QString(300, QLatin1Char('y'));
}

void tst_helpers::iniWriteRoundTrip() {
    QFETCH(QString, value);
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    QVERIFY(IniFile::write(ini, QStringLiteral("LOGIN"), QStringLiteral("LoginId"), value));
    // The second write has to work through a file that already holds the difficult value. A value
    // such as "[LOGIN]" or "a=b;c" must not mislead it about where the section or the key is.
    QVERIFY(IniFile::write(ini, QStringLiteral("LOGIN"), QStringLiteral("server"), QStringLiteral("s")));
    QCOMPARE(IniFile::read(ini, QStringLiteral("LOGIN"), QStringLiteral("LoginId")), value);
    QCOMPARE(IniFile::read(ini, QStringLiteral("LOGIN"), QStringLiteral("server")), QStringLiteral("s"));
}

void tst_helpers::iniWriteRefusesReadOnlyFile() {
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    writeBytes(ini, "[LOGIN]\nLoginId=a\n");
    // No write permission is left for anyone, which is the state the writer has to notice and
    // report in its message.
    QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QString error;
    QVERIFY(!IniFile::write(ini, QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QStringLiteral("b"),
                            &error));
    QVERIFY2(error.contains(QStringLiteral("只读")), qPrintable(error));
    QCOMPARE(readBytes(ini), QByteArray("[LOGIN]\nLoginId=a\n"));

    QVERIFY(!IniFile::write(ini, QStringLiteral("LOGIN"), QStringLiteral("LoginId"), QStringLiteral("a\nb"),
                            &error));
    QVERIFY(!error.isEmpty());
}

// The per-user settings file that earlier versions wrote with Qt's own
// writer is read as Qt reads it, and what is written now Qt reads the same.
void tst_helpers::userSettingsReadAndWriteQtsOwnForm() {
    TestHome home;
    // The values are chosen for what Qt's INI form has to escape or quote: commas, which otherwise
    // separate list items, quotes, backslashes, semicolons, outer blanks, tabs and a leading "@",
    // which marks typed values. "Top" has no group, a case Qt stores under its general section.
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("Settings/TicketPrinter"), QStringLiteral("办公室激光,打印机 a\"b\\c;d=e")},
        {QStringLiteral("Settings/MainLeft"), QStringLiteral("1000")},
        {QStringLiteral("Settings/Spaced"), QStringLiteral("  前后有空格 ")},
        {QStringLiteral("Settings/At"), QStringLiteral("@at")},
        {QStringLiteral("Settings/Tab"), QStringLiteral("a\tb")},
        {QStringLiteral("Top"), QStringLiteral("顶层")},
    };
    const QString byQt = home.file(QStringLiteral("qt.conf"));
    {
        // QSettings writes its changes out at the latest when it is destroyed. The inner block
        // ends its life before the file is read below through the other format.
        QSettings qt(byQt, QSettings::IniFormat);
        for (const auto &[key, value] : values)
            qt.setValue(key, value);
    }
    const QString byUs = home.file(QStringLiteral("ours.conf"));
    {
        // Each value makes the full trip: written by Qt, read through UserSettings::format(),
        // written again through it, and finally read by Qt. The block end again puts the second
        // file on disk before the last check.
        const QSettings ours(byQt, UserSettings::format());
        QSettings written(byUs, UserSettings::format());
        for (const auto &[key, value] : values) {
            QCOMPARE(ours.value(key).toString(), value);
            written.setValue(key, ours.value(key));
        }
    }
    const QSettings qt(byUs, QSettings::IniFormat);
    for (const auto &[key, value] : values)
        QCOMPARE(qt.value(key).toString(), value);
}

void tst_helpers::plainTextKept_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    // Built from a number because a zero character inside a literal is easily lost when the text
    // is handled as a C string.
    const QChar nul(0);
    QTest::newRow("plain") << QStringLiteral("城建三公司 C30") << QStringLiteral("城建三公司 C30");
    QTest::newRow("NUL inside") << QStringLiteral("城建") + nul + QStringLiteral("三")
                                << QStringLiteral("城建三");
    QTest::newRow("NUL alone") << QString(nul) << QString();
    QTest::newRow("escape and delete")
        << QStringLiteral("A") + QChar(0x1B) + QChar(0x7F) + QStringLiteral("B") << QStringLiteral("AB");
    QTest::newRow("a C1 control") << QStringLiteral("A") + QChar(0x9B) + QStringLiteral("B")
                                  << QStringLiteral("AB");
    // Breaks at either end vanish, while a run of breaks and tabs between words becomes one blank,
    // so that words do not run together. "C30\r\n" gives "C30", and the three control characters
    // between the next row's two words give a single blank.
    QTest::newRow("spreadsheet cell") << QStringLiteral("C30\r\n") << QStringLiteral("C30");
    QTest::newRow("breaks inside") << QStringLiteral("东\r\n\t湖") << QStringLiteral("东 湖");
    QTest::newRow("break first") << QStringLiteral("\n湖") << QStringLiteral("湖");
    QTest::newRow("line separator") << QStringLiteral("东") + QChar(0x2028) + QStringLiteral("湖")
                                    << QStringLiteral("东 湖");
    // Ordinary blanks are left alone, doubled or at the ends; only breaks and tabs are turned into
    // a blank or dropped.
    QTest::newRow("blanks stay") << QStringLiteral(" 东  湖 ") << QStringLiteral(" 东  湖 ");
    // One code point above U+FFFF takes two QChars, a high and a low surrogate, so wide.at(0) and
    // wide.at(1) below are halves that mean nothing alone.
    const QString wide = QString::fromUcs4(U"\U00020000", 1);
    // Two pairs in a row must survive whole, which a check that looks at single QChars without
    // their neighbours would get wrong.
    QTest::newRow("outside the basic plane") << wide + wide << wide + wide;
    QTest::newRow("half of one") << QStringLiteral("A") + wide.at(0) + QStringLiteral("B")
                                 << QStringLiteral("AB");
    QTest::newRow("its other half") << wide.at(1) + QStringLiteral("B") << QStringLiteral("B");
    QTest::newRow("noncharacter") << QStringLiteral("A") + QChar(0xFFFF) << QStringLiteral("A");
}

// isPlain must be true exactly when kept would change nothing. The last check makes cleaning
// final: text that has been through kept once is plain, so a second pass has nothing left to
// remove.
void tst_helpers::plainTextKept() {
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(PlainText::kept(text), kept);
    QCOMPARE(PlainText::isPlain(text), text == kept);
    QVERIFY(PlainText::isPlain(kept));
}

// A settings file may be in the Chinese code page instead of UTF-8. These bytes are not valid
// UTF-8, and read is given no hint about the encoding, so it has to work that out from the
// content.
void tst_helpers::iniReadsChineseCodePage() {
    TestHome home;
    const QString ini = home.file(QStringLiteral("login.ini"));
    QStringEncoder gb("GB18030");
    // Which codecs exist depends on how Qt was built, so without this one the input cannot be made
    // and the test is skipped, not failed.
    if (!gb.isValid())
        QSKIP("no GB18030 codec in this Qt build");
    writeBytes(ini, "[LOGIN]\nLoginId=" + QByteArray(gb(QStringLiteral("001 张三"))) + "\n");
    QCOMPARE(IniFile::read(ini, QStringLiteral("LOGIN"), QStringLiteral("LoginId")),
             QStringLiteral("001 张三"));
}

// ---------------------------------------------------------------- text helpers

void tst_helpers::codeOfItem_data() {
    // The code is what stands before the first ASCII blank, or the whole text if there is none. A
    // leading blank therefore gives an empty code: the text is not trimmed first.
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("code");
    QTest::newRow("code and name") << QStringLiteral("001 张三") << QStringLiteral("001");
    QTest::newRow("code alone") << QStringLiteral("001") << QStringLiteral("001");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("leading blank") << QStringLiteral(" 001 张三") << QString();
    QTest::newRow("two blanks") << QStringLiteral("a b c") << QStringLiteral("a");
    // U+3000 is the full-width space used in Chinese text. It may be part of a name, so it must
    // not end the code.
    QTest::newRow("ideographic space is no blank")
        << QStringLiteral("张三　李四") << QStringLiteral("张三　李四");
}

void tst_helpers::codeOfItem() {
    QFETCH(QString, item);
    QFETCH(QString, code);
    QCOMPARE(CodeOfItem(item), code);
}

void tst_helpers::formatDateStr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("formatted");
    QTest::newRow("eight digits") << QStringLiteral("20261215") << QStringLiteral("2026-12-15");
    // The parts are cut by position without checking the length: the first four characters, the
    // two after them and the last two. For "2026" these are "2026", nothing and "26", hence
    // "2026--26"; empty text leaves just the two dashes.
    QTest::newRow("short") << QStringLiteral("2026") << QStringLiteral("2026--26");
    QTest::newRow("empty") << QString() << QStringLiteral("--");
}

void tst_helpers::formatDateStr() {
    QFETCH(QString, text);
    QFETCH(QString, formatted);
    QCOMPARE(FormatDateStr(text), formatted);
}

void tst_helpers::nullToStr() {
    QCOMPARE(NullToStr(QVariant()).toString(), QString());
    // An invalid variant also turns into an empty string, so the comparison above would pass
    // without any conversion. The type shows that a real QString comes back.
    QCOMPARE(NullToStr(QVariant()).typeId(), QMetaType::QString);
    QCOMPARE(NullToStr(QVariant(42)), QVariant(42)); // not converted
    QCOMPARE(NullToStr(QVariant(QStringLiteral("x"))), QVariant(QStringLiteral("x")));

    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    const RecordSet empty = testConn().open(QStringLiteral("select * from TranMain"));
    // An empty result is at both ends at once. There is no current row, so value() throws, while
    // the NullToStr overload that takes the record set gives empty text instead.
    QVERIFY(empty.eof() && empty.bof());
    QCOMPARE(NullToStr(empty, QStringLiteral("SBNO")).toString(), QString());
    QVERIFY_THROWS_EXCEPTION(DbError, empty.value(QStringLiteral("SBNO")));

    // A stored null reads as null, and NullToStr makes it empty text.
    testConn().execute(QStringLiteral("insert into TranMain (SBNO, FactId) values (?, ?)"),
                       {QStringLiteral("00000001"), QVariant()});
    const RecordSet one = testConn().open(QStringLiteral("select * from TranMain"));
    QVERIFY(one.value(QStringLiteral("FactId")).isNull());
    // The column is asked for in another case than it was declared in; column names match
    // regardless of case.
    QCOMPARE(NullToStr(one, QStringLiteral("factid")), QVariant(QString()));
}

// ---------------------------------------------------------------- password scrambler

void tst_helpers::scramblePwd() {
    // Empty input gives the fixed answer "1", not empty text, so this one case does not come back
    // by scrambling twice.
    QCOMPARE(Passwords::Scramble(QString(), Passwords::ScrambleSeed), QStringLiteral("1"));

    // The fourth sample lies outside the basic plane and takes two QChars per character. It checks
    // that scrambling works on code points and does not alter surrogates separately, which is why
    // the sizes below are compared as UCS-4.
    const QStringList samples{QStringLiteral("a"), QStringLiteral("abc123"), QStringLiteral("密码Pass'%\""),
                              QStringLiteral("𠀀𠀁"), QString(40, QLatin1Char('z'))};
    for (const QString &text : samples) {
        const QString once = Passwords::Scramble(text, Passwords::ScrambleSeed);
        QCOMPARE(Passwords::Scramble(text, Passwords::ScrambleSeed), once); // the same on every call
        QCOMPARE(once.toUcs4().size(), text.toUcs4().size());
        // Each code differs from the original in its low seven bits at most,
        // and scrambling again gives the text back (XOR with the same stream).
        for (int i = 0; i < text.toUcs4().size(); ++i)
            QVERIFY((once.toUcs4().at(i) ^ text.toUcs4().at(i)) < 128);
        // This depends on the stream starting afresh from the seed on each call. If state were
        // carried over, the second pass would use other values and the text would not return.
        QCOMPARE(Passwords::Scramble(once, Passwords::ScrambleSeed), text);
    }
    // The stream depends on the seed and is not all zero.
    QVERIFY(Passwords::Scramble(QStringLiteral("abcdefgh"), 1) !=
            Passwords::Scramble(QStringLiteral("abcdefgh"), 2));
    // With a stream of zeros XOR would change nothing and the result would equal the input.
    QVERIFY(Passwords::Scramble(QStringLiteral("abcdefgh"), Passwords::ScrambleSeed) !=
            QStringLiteral("abcdefgh"));
    // Upper and lower case stay different.
    QVERIFY(Passwords::Scramble(QStringLiteral("Abc"), Passwords::ScrambleSeed) !=
            Passwords::Scramble(QStringLiteral("abc"), Passwords::ScrambleSeed));
}

void tst_helpers::scramblePwdRejectsBrokenText() {
    // Half a surrogate pair is not a character and has no code point to scramble. The whole text
    // is then answered with "0", including the valid letter before it.
    const QString loneSurrogate(QChar(0xD800));
    QCOMPARE(Passwords::Scramble(QStringLiteral("a") + loneSurrogate, Passwords::ScrambleSeed),
             QStringLiteral("0"));
}

// Stored passwords are libsodium's Argon2id at its interactive cost, salted:
// not the older Argon2i, which the check still reads.
void tst_helpers::passwordsHashedWithArgon2id() {
    const QString password = QStringLiteral("密码 888");
    const QString stored = Passwords::hash(password);
    // The prefix names the method and its cost: m is memory in KiB, so 65536 is 64 MiB, with two
    // passes and one lane. A change of cost changes this text.
    QVERIFY2(stored.startsWith(QLatin1String("$argon2id$v=19$m=65536,t=2,p=1$")), qPrintable(stored));
    // A new salt is drawn for each hash, so equal passwords give different stored texts. A
    // password can therefore be tested only through check, not by hashing it again and comparing.
    QVERIFY(Passwords::hash(password) != stored);
    QCOMPARE(Passwords::check(stored, password), Passwords::Match::Yes);
    QCOMPARE(Passwords::check(stored, QStringLiteral("密码 889")), Passwords::Match::No);
}

// ---------------------------------------------------------------- record sets and lookups

void tst_helpers::recordSetNavigation() {
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    // Inserted out of order, so that the expected first and last rows come from the "order by" and
    // not from the order of writing.
    for (const char *no : {"00000003", "00000001", "00000002"})
        testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                           {QString::fromLatin1(no)});
    RecordSet rs = testConn().open(QStringLiteral("select * from TranMain order by SBNO"));
    QCOMPARE(rs.recordCount(), 3);
    QVERIFY(!rs.bof() && !rs.eof());
    QCOMPARE(rs.value(QStringLiteral("sbno")).toString(), QStringLiteral("00000001"));
    rs.moveLast();
    QCOMPARE(rs.value(QStringLiteral("SBNO")).toString(), QStringLiteral("00000003"));
    rs.moveNext();
    QVERIFY(rs.eof());
    // Moving on from the end is harmless and leaves the set at the end, so a loop that steps once
    // too often does not fail there.
    rs.moveNext();
    QVERIFY(rs.eof());
    rs.moveFirst();
    // Stepping back from the first row leaves no current row, just as at the end, and reading a
    // value then throws instead of returning a stale or empty one.
    rs.movePrevious();
    QVERIFY(rs.bof());
    QVERIFY_THROWS_EXCEPTION(DbError, rs.value(QStringLiteral("SBNO")));

    // The snapshot keeps its rows until it is queried again.
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                       {QStringLiteral("00000004")});
    QCOMPARE(rs.recordCount(), 3);
    rs.moveLast();
    // The set is moved to its last row first, so that position 0 afterwards shows that requery
    // returns to the first row and does not keep the old place.
    rs.requery();
    QCOMPARE(rs.recordCount(), 4);
    QCOMPARE(rs.position(), 0);
    QVERIFY_THROWS_EXCEPTION(DbError, rs.value(QStringLiteral("NoSuchColumn")));

    // A failing statement raises a described error.
    try {
        testConn().open(QStringLiteral("select * from NoSuchTable"));
        QFAIL("no error raised");
    } catch (const DbError &e) {
        QVERIFY(e.description().contains(QStringLiteral("NoSuchTable")));
    }
}

void tst_helpers::lookupAndBuildSelect() {
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    // A key with a quote, both LIKE wildcards, a semicolon and a comment mark. Pasted into the SQL
    // text it would break or change the statement; bound as a parameter it is just a value.
    const QString tricky = QStringLiteral("O'Neil % _ \" ; --");
    testConn().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values (?, ?)"),
                       {tricky, QStringLiteral("财务部")});
    testConn().execute(QStringLiteral("insert into DeptInfo (DeptId, DeptName) values (?, ?)"),
                       {QStringLiteral("02"), QVariant()});
    QCOMPARE(LookupValue(testConn(), QStringLiteral("DeptInfo"), QStringLiteral("DeptId"), tricky,
                         QStringLiteral("DeptName")),
             QStringLiteral("财务部"));
    // The row exists but its name is null. LookupValue returns empty text for that as well as for
    // a row not found, so a caller cannot tell the two apart.
    QCOMPARE(LookupValue(testConn(), QStringLiteral("DeptInfo"), QStringLiteral("DeptId"),
                         QStringLiteral("02"), QStringLiteral("DeptName")),
             QString());
    // Two departments are stored, so a look-up by pattern would find one. Nothing comes back
    // because the key is compared for equality.
    QCOMPARE(LookupValue(testConn(), QStringLiteral("DeptInfo"), QStringLiteral("DeptId"),
                         QStringLiteral("%"), QStringLiteral("DeptName")),
             QString());

    const Statement st =
        BuildSelectSql(QStringLiteral("REPORTINFO"), QStringLiteral("R_NO"), QStringLiteral("Dept"));
    // The value appears in the text only as a placeholder and travels in st.params, so both must
    // be handed to open together. The report row looked up next is not inserted here: it is
    // already in a newly opened store.
    QCOMPARE(st.sql, QStringLiteral("select REPORTINFO.* from REPORTINFO where REPORTINFO.R_NO = ?"));
    const RecordSet rs = testConn().open(st.sql, st.params);
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.value(QStringLiteral("r_name")).toString(), QStringLiteral("DeptList.rpt"));
    const Statement quoted = BuildSelectSql(QStringLiteral("REPORTINFO"), QStringLiteral("R_NO"), tricky);
    QCOMPARE(testConn().open(quoted.sql, quoted.params).recordCount(), 0);
}

// ---------------------------------------------------------------- numbering

void tst_helpers::getNextBillNo_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("next");
    // The next number is the highest stored one plus one, padded with zeros to eight digits; an
    // empty table starts at 1. From 99999999 the result simply grows to nine digits instead of
    // wrapping round.
    QTest::newRow("empty table") << QStringList() << QStringLiteral("00000001");
    QTest::newRow("nine to ten") << QStringList{QStringLiteral("00000009")} << QStringLiteral("00000010");
    QTest::newRow("highest, not last written")
        << QStringList{QStringLiteral("00000041"), QStringLiteral("00000002")} << QStringLiteral("00000042");
    QTest::newRow("beyond eight digits")
        << QStringList{QStringLiteral("99999999")} << QStringLiteral("100000000");
    QTest::newRow("nulls are skipped")
        << QStringList{QStringLiteral("00000007"), QString()} << QStringLiteral("00000008");
}

void tst_helpers::getNextBillNo() {
    QFETCH(QStringList, stored);
    QFETCH(QString, next);
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    // A null QString in the table stands for a database null. It is turned into an invalid
    // QVariant so that the column really holds null and not an empty text.
    for (const QString &no : stored)
        testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"),
                           {no.isNull() ? QVariant() : QVariant(no)});
    QCOMPARE(GetNextBillNo(testConn(), QStringLiteral("TranMain")), next);
}

void tst_helpers::getNextBillNoRefusesNonNumber_data() {
    // All of these are stored as the last number and must raise an error, since guessing a
    // successor could reuse a number. The sign row has the usual eight characters and would
    // convert to -1 if signs were let through; thirty nines exceed what a 64-bit integer can hold.
    QTest::addColumn<QString>("last");
    QTest::newRow("letters") << QStringLiteral("0000000A");
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("sign") << QStringLiteral("-0000001");
    QTest::newRow("too long for a number") << QString(30, QLatin1Char('9'));
}

void tst_helpers::getNextBillNoRefusesNonNumber() {
    QFETCH(QString, last);
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    testConn().execute(QStringLiteral("insert into TranMain (SBNO) values (?)"), {last});
    try {
        GetNextBillNo(testConn(), QStringLiteral("TranMain"));
        QFAIL("no error for a number that is none");
    } catch (const DbError &e) {
        QVERIFY2(e.description().contains(QStringLiteral("不是数字")), qPrintable(e.description()));
    }
}

// Checks how the database finds the highest number, not just which one: it should step to the end
// of the index on SBNO and take one row, so that numbering stays quick as the table grows. The two
// kinds of store describe their plans differently and are checked separately.
void tst_helpers::getNextBillNoUsesTheIndex() {
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    const QString lookUp =
        QStringLiteral("select SBNO from TranMain where SBNO is not null order by SBNO desc limit 1");
    QString steps;
    if (TestStore::onServer()) {
        // The server's planner reads a small table whole: it is given enough
        // tickets, and their statistics, to choose as it would at a plant.
        int n = 0;
        // The callback fills one row per call and returns false to stop. On call 20001 it returns
        // false and that row is not stored, so the highest number is 00020000, which the check at
        // the end of this branch relies on.
        testConn().insertRows(QStringLiteral("TranMain"), {QStringLiteral("SBNO"), QStringLiteral("SBDate")},
                              [&n](QVariantList &row) {
                                  row << QString::number(++n).rightJustified(8, QLatin1Char('0'))
                                      << QStringLiteral("20261215");
                                  return n <= 20000;
                              });
        testConn().execute(QStringLiteral("analyze TranMain"));
        for (RecordSet plan = testConn().open(QStringLiteral("explain ") + lookUp); !plan.eof();
             plan.moveNext())
            steps += plan.value(QStringLiteral("query plan")).toString() + QLatin1Char('\n');
        // The server folds unquoted names to lower case, so the index appears here as
        // tranmain_sbno but as TranMain_SBNO in the local store's plan. Reading it backward gives
        // the descending order without a sort step.
        QVERIFY2(steps.contains(QStringLiteral("Index Only Scan Backward using tranmain_sbno")),
                 qPrintable(steps));
        QVERIFY2(!steps.contains(QStringLiteral("Sort")) && !steps.contains(QStringLiteral("Seq Scan")),
                 qPrintable(steps));
        QCOMPARE(GetNextBillNo(testConn(), QStringLiteral("TranMain")), QStringLiteral("00020001"));
        return;
    }
    // The plan of the look-up names the index on SBNO and scans no table.
    RecordSet plan = testConn().open(QStringLiteral("explain query plan ") + lookUp);
    for (; !plan.eof(); plan.moveNext())
        steps += plan.value(QStringLiteral("detail")).toString() + QLatin1Char('\n');
    QVERIFY2(steps.contains(QStringLiteral("INDEX TranMain_SBNO")), qPrintable(steps));
    // The line break added after each step matters here: a bare table scan ends right after the
    // name, whereas a scan that goes through an index has more text following and is accepted.
    QVERIFY2(!steps.contains(QStringLiteral("SCAN TranMain\n")), qPrintable(steps));
    // A temporary B-tree in the plan would mean that the rows are collected and sorted first, so
    // the index would not be supplying the order.
    QVERIFY2(!steps.contains(QStringLiteral("TEMP B-TREE")), qPrintable(steps));
}

// ---------------------------------------------------------------- rights

void tst_helpers::checkRight_data() {
    // The flag is a QVariant because the column may be given text or numbers. It grants the right
    // only if its value is one, whatever the form: "1", 1.0 and " 1 " do, while "2", null, empty
    // and non-numeric text do not.
    QTest::addColumn<QVariant>("flag");
    QTest::addColumn<int>("expected");
    QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << 1;
    QTest::newRow("text 0") << QVariant(QStringLiteral("0")) << 0;
    QTest::newRow("number 1") << QVariant(1) << 1;
    QTest::newRow("number 1.0") << QVariant(1.0) << 1;
    QTest::newRow("text 1.0") << QVariant(QStringLiteral("1.0")) << 1;
    QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 1 ")) << 1;
    QTest::newRow("two") << QVariant(QStringLiteral("2")) << 0;
    QTest::newRow("null") << QVariant() << 0;
    QTest::newRow("empty") << QVariant(QString(QLatin1String(""))) << 0;
    QTest::newRow("letters") << QVariant(QStringLiteral("yes")) << 0;
}

void tst_helpers::checkRight() {
    QFETCH(QVariant, flag);
    QFETCH(int, expected);
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    // The apostrophe shows that the user id is passed as a value; pasted into the SQL it would end
    // the string early.
    testUser().userId = QStringLiteral("u'1");
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys01"), QStringLiteral("FunAdd")),
        false); // no row at all
    testConn().execute(
        QStringLiteral("insert into UserAcc (UserId, FunCode, FunAdd, FunDel) values (?, ?, ?, ?)"),
        {testUser().userId, QStringLiteral("sys01"), flag, QStringLiteral("1")});
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys01"), QStringLiteral("FunAdd")),
        expected != 0);
    // The same row grants deleting whatever the add flag says, so each right is read from its own
    // column. The column name is found in lower case too.
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys01"), QStringLiteral("fundel")),
        true);
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys03"), QStringLiteral("FunDel")),
        false);
    // Another user's rows grant nothing.
    testUser().userId = QStringLiteral("u");
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys01"), QStringLiteral("FunDel")),
        false);
}

// A right that is absent gives false, but a question that cannot be answered raises DbError, so
// that a mistyped right or a lost store is not mistaken for a refusal.
void tst_helpers::checkRightFailsLoudly() {
    TestHome home;
    QVERIFY(home.openStore().isEmpty());
    testUser().userId = QStringLiteral("admin");
    // No rights are inserted here: a newly opened store already gives this user the right. That
    // makes it a valid question, so the failures below come from the wrong column and from the
    // closed store.
    QCOMPARE(
        UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys02"), QStringLiteral("FunSrch")),
        true);
    QVERIFY_THROWS_EXCEPTION(DbError, UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys02"),
                                                             QStringLiteral("FunNothing")));
    // This must come last, since the checks above need the open store. The call after it is the
    // one that succeeded before, with nothing changed but the store.
    testStore().release();
    QVERIFY_THROWS_EXCEPTION(DbError, UserRights::CheckRight(testConn(), testUser(), QStringLiteral("sys02"),
                                                             QStringLiteral("FunSrch")));
}

// Supplies a main without a graphical application, so the tests run where there is no display. As
// the class with Q_OBJECT is declared in a source file, the moc include has to follow it here.
QTEST_GUILESS_MAIN(tst_helpers)
#include "tst_helpers.moc"
