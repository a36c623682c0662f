// The signed text of a ticket's code: its canonical form, its escapes and
// base32, what a reader makes of a damaged text; the QR code's capacity.

#include "signing/SignedTicket.h"
#include "signing/TicketCode.h"

#include <QTest>

namespace {

// A ticket of long Chinese names, as its printed boxes let them be, from an order.
SignedTicket::Values longTicket() {
    // Other tests reach into this list by position: 7 is the part, 11 the truck, and the last two
    // are the order and its contract. The fields also stand in the order they are signed in, so a
    // list read back from a text can be compared with this one directly. Insert or move an entry
    // and those tests change the wrong field.
    return {{QStringLiteral("number"), QStringLiteral("00012345")},
            {QStringLiteral("version"), QStringLiteral("2")},
            {QStringLiteral("copy"), QStringLiteral("3")},
            {QStringLiteral("date"), QStringLiteral("20261215")},
            {QStringLiteral("company"), QStringLiteral("长沙湘江新区商品混凝土有限公司")},
            {QStringLiteral("contractor"), QStringLiteral("中国建筑第五工程局")},
            {QStringLiteral("site"), QStringLiteral("梅溪湖国际新城")},
            {QStringLiteral("part"), QStringLiteral("12号楼十八层梁板柱")},
            {QStringLiteral("grade"), QStringLiteral("C35P8")},
            {QStringLiteral("volume"), QStringLiteral("12.5")},
            {QStringLiteral("total"), QStringLiteral("1137.5")},
            {QStringLiteral("truck"), QStringLiteral("湘A·D12345")},
            {QStringLiteral("departure"), QStringLiteral("08:35")},
            {QStringLiteral("order"), QStringLiteral("DD20261215-0031")},
            {QStringLiteral("contract"), QStringLiteral("HT2026-0458")}};
}

// Nothing here checks the signature against a key, so 64 equal bytes do. The length does matter:
// it has to give the 103 base32 characters that a reader expects.
const QByteArray someSignature = QByteArray(64, '\x5a');

// The text as a browser hands the part of a link after "#" over: every
// character outside ASCII as %XX of its UTF-8 bytes (in lower case, as some do).
QString browsed(const QString &text) {
    QString out;
    // Goes by whole code points, not UTF-16 units, so that an emoji held as a surrogate pair
    // becomes its four UTF-8 bytes and not two broken halves.
    for (const char32_t c : text.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        // ASCII passes through, the percent sign too, so escapes already in the text are not
        // escaped twice and keep their upper-case hex. Only the newly written bytes are in lower
        // case: 楼 becomes %e6%a5%bc, while %23 stays as it was.
        out += c < 128 ? one : QString::fromLatin1(one.toUtf8().toPercentEncoding()).toLower();
    }
    return out;
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data, runs that first and then
// the test once for each row. Rename both together, or the test finds no data to fetch.
class tst_signed_ticket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapes_data();
    void escapes();
    void brokenEscapes();
    void base32();
    void bodyTakesTheFieldsInTheirOrder();
    void bodyRefusesWhatIsNoTicket_data();
    void bodyRefusesWhatIsNoTicket();
    void readGivesTheSignedBytesBack();
    void readRefuses_data();
    void readRefuses();
    void linkAndText_data();
    void linkAndText();
    void longTicketFitsTheCode();
    void tooLongIsSaid();
};

void tst_signed_ticket::escapes_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << QStringLiteral("C30") << QStringLiteral("C30");
    QTest::newRow("chinese stays") << QStringLiteral("阳光花园") << QStringLiteral("阳光花园");
    // The tilde parts the fields of the signed text. Left as it is inside a value, it would split
    // that value in two.
    QTest::newRow("separator") << QStringLiteral("a~b") << QStringLiteral("a%7Eb");
    // The percent sign opens every escape, so it must be escaped itself; otherwise a value such as
    // "a%7Eb" would come back as "a~b".
    QTest::newRow("percent") << QStringLiteral("50%") << QStringLiteral("50%25");
    QTest::newRow("hash") << QStringLiteral("3#楼") << QStringLiteral("3%23楼");
    QTest::newRow("space and tab") << QStringLiteral("a b\tc") << QStringLiteral("a%20b%09c");
    // Blanks outside ASCII are escaped as well, byte by byte of their UTF-8: U+3000 is E3 80 80,
    // hence three escapes for one character.
    QTest::newRow("ideographic space")
        << QStringLiteral("五号楼\u3000二层") << QStringLiteral("五号楼%E3%80%80二层");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a%0Ab");
    QTest::newRow("link breakers") << QStringLiteral("\"<>\\^`{|}")
                                   << QStringLiteral("%22%3C%3E%5C%5E%60%7B%7C%7D");
    // These may stand unescaped in the part of a link after "#", and none of them has a meaning in
    // the signed text. Escaping one would change the bytes that are signed.
    QTest::newRow("kept punctuation")
        << QStringLiteral("+-.,;:=&?/!'()[]*$@_") << QStringLiteral("+-.,;:=&?/!'()[]*$@_");
    QTest::newRow("zero width space") << QStringLiteral("a\u200Bb") << QStringLiteral("a%E2%80%8Bb");
    QTest::newRow("emoji stays") << QStringLiteral("车🚚") << QStringLiteral("车🚚");
    QTest::newRow("empty") << QString(QLatin1String("")) << QString(QLatin1String(""));
    // U+FF5E only looks like the separator; it is another character and needs no escape.
    QTest::newRow("full-width tilde stays") << QStringLiteral("～") << QStringLiteral("～");
}

void tst_signed_ticket::escapes() {
    QFETCH(QString, value);
    QFETCH(QString, escaped);
    QCOMPARE(SignedTicket::Escape(value), escaped);
    // Reading must undo the escaping exactly, since a changed value would no longer be the one
    // that was signed.
    QCOMPARE(SignedTicket::Unescape(escaped), std::optional<QString>(value));
    // A browser writes the Chinese characters of a link as %XX (lower case
    // hex from some): read the same.
    QCOMPARE(SignedTicket::Unescape(browsed(escaped)), std::optional<QString>(value));
}

void tst_signed_ticket::brokenEscapes() {
    // In turn: no digit after the percent sign, one digit only, a digit that is not hex, and two
    // that are good hex but bad UTF-8. C3 must be followed by a continuation byte, which 28 is
    // not, and E5 85 lacks its third byte.
    for (const char *broken : {"50%", "50%2", "%G0", "%C3%28", "%E5%85"})
        QVERIFY2(!SignedTicket::Unescape(QString::fromLatin1(broken)), broken);
    // A lone surrogate is signed as the replacement character it becomes in UTF-8.
    const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
    // The one value here that does not come back as it went in: what is compared is the
    // replacement character, not the surrogate.
    QCOMPARE(SignedTicket::Unescape(SignedTicket::Escape(lone)),
             std::optional<QString>(QStringLiteral("\uFFFDx")));
}

void tst_signed_ticket::base32() {
    // Six bytes are 48 bits, which take ten characters of five bits with two zero bits to spare.
    // No "=" padding is written.
    QCOMPARE(SignedTicket::Base32("foobar"), QStringLiteral("MZXW6YTBOI")); // RFC 4648's example
    QCOMPARE(SignedTicket::FromBase32(QStringLiteral("MZXW6YTBOI")), std::optional<QByteArray>("foobar"));
    QByteArray all;
    // 37 is odd, so the 64 values differ from each other modulo 256, and many lie above 127, where
    // a signed char could go wrong.
    for (int i = 0; i < 64; ++i)
        all += char(i * 37 + 11);
    const QString text = SignedTicket::Base32(all);
    // 64 bytes are 512 bits: 102 full characters carry 510 of them, and one more carries the last
    // two bits and three zeros, 103 in all.
    QCOMPARE(text.size(), SignedTicket::SignatureLength);
    QCOMPARE(SignedTicket::FromBase32(text), std::optional<QByteArray>(all));
    QVERIFY(!SignedTicket::FromBase32(text.chopped(1)));                    // cut short: bits left over
    // Together these refusals leave each run of bytes a single spelling. In the next one, "7"
    // stands for 11111, but the last character may set only its top two bits. The final one has
    // the right length, but "1" is not in the base32 alphabet.
    QVERIFY(!SignedTicket::FromBase32(text.toLower()));                     // lower case is another text
    QVERIFY(!SignedTicket::FromBase32(text.chopped(1) + QLatin1Char('7'))); // set bits past the last byte
    QVERIFY(!SignedTicket::FromBase32(QStringLiteral("MZXW6YTBO1")));
}

void tst_signed_ticket::bodyTakesTheFieldsInTheirOrder() {
    SignedTicket::Values shuffled = longTicket();
    // The caller's order must not matter: MakeBody puts the fields in their fixed order itself, so
    // the same ticket always gives the same bytes to sign.
    std::reverse(shuffled.begin(), shuffled.end());
    const SignedTicket::Body body = SignedTicket::MakeBody(QStringLiteral("ABCD"), shuffled);
    QCOMPARE(body.outcome, SignedTicket::BodyOutcome::Made);
    QCOMPARE(body.text,
             QStringLiteral("V1~ABCD~00012345~2~3~20261215~长沙湘江新区商品混凝土有限公司~中国建筑第五工程局~"
                            "梅溪湖国际新城~12号楼十八层梁板柱~C35P8~12.5~1137.5~湘A·D12345~08:35~"
                            "DD20261215-0031~HT2026-0458"));
    // Without an order: the thirteen fields alone.
    const SignedTicket::Values plain = longTicket().mid(0, 13);
    // The tag, the key id and thirteen fields are 15 parts, so 14 separators. An absent order
    // leaves no empty parts at the end.
    QCOMPARE(SignedTicket::MakeBody(QStringLiteral("ABCD"), plain).text.count(QLatin1Char('~')), 14);
}

void tst_signed_ticket::bodyRefusesWhatIsNoTicket_data() {
    QTest::addColumn<SignedTicket::Values>("values");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("field");
    SignedTicket::Values noTruck = longTicket();
    // Takes out the truck, one of the thirteen fields that every ticket must have.
    noTruck.removeAt(11);
    QTest::newRow("a field missing") << noTruck << int(SignedTicket::BodyOutcome::MissingField)
                                     << QStringLiteral("truck");
    // Order and contract go together: both may be absent, as in the test above, but one without
    // the other counts as a missing field.
    SignedTicket::Values halfAnOrder = longTicket();
    halfAnOrder.removeLast();
    QTest::newRow("an order without its contract")
        << halfAnOrder << int(SignedTicket::BodyOutcome::MissingField) << QStringLiteral("contract");
    SignedTicket::Values extra = longTicket();
    // An unknown field is refused rather than dropped, so a caller cannot believe that a value is
    // signed when it is not.
    extra.append({QStringLiteral("driver"), QStringLiteral("张三")});
    QTest::newRow("a field that is not signed")
        << extra << int(SignedTicket::BodyOutcome::UnknownField) << QStringLiteral("driver");
}

void tst_signed_ticket::bodyRefusesWhatIsNoTicket() {
    QFETCH(SignedTicket::Values, values);
    QFETCH(int, outcome);
    QFETCH(QString, field);
    const SignedTicket::Body body = SignedTicket::MakeBody(QStringLiteral("ABCD"), values);
    QCOMPARE(int(body.outcome), outcome);
    QCOMPARE(body.field, field);
}

void tst_signed_ticket::readGivesTheSignedBytesBack() {
    SignedTicket::Values values = longTicket();
    // Escaped, this reads 3%23楼%20东%7E西%2050%25.
    values[7].second = QStringLiteral("3#楼 东~西 50%"); // every kind of escape
    const QString body = SignedTicket::MakeBody(QStringLiteral("K2B7"), values).text;
    const QString text = SignedTicket::WithSignature(body, someSignature);
    // The text as printed and as a browser passes it on must give the same result. The message
    // above all: it is rebuilt as the canonical bytes, because a signature over them would not
    // match the browser's spelling.
    for (const QString &read : {text, browsed(text)}) {
        const SignedTicket::Reading r = SignedTicket::Read(read);
        QCOMPARE(r.outcome, SignedTicket::ReadOutcome::Read);
        QCOMPARE(r.keyId, QStringLiteral("K2B7"));
        QCOMPARE(r.values, values);
        QCOMPARE(r.message, body.toUtf8());
        QCOMPARE(r.signature, someSignature);
    }
}

void tst_signed_ticket::readRefuses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("outcome");
    // Each row below that starts from this good text makes one change to it, so the outcome can
    // come from that change alone.
    const QString good = SignedTicket::WithSignature(
        SignedTicket::MakeBody(QStringLiteral("ABCD"), longTicket()).text, someSignature);
    // The tag in front decides between the two: without "V1" the text is something else
    // altogether, with it but with parts that do not hold up it is a damaged ticket.
    const int damaged = int(SignedTicket::ReadOutcome::Damaged),
              notATicket = int(SignedTicket::ReadOutcome::NotATicket);
    QTest::newRow("a web address") << QStringLiteral("https://example.com/") << notATicket;
    QTest::newRow("another tag") << QString(good).replace(0, 2, QStringLiteral("V2")) << notATicket;
    QTest::newRow("empty") << QString() << notATicket;
    QTest::newRow("signature cut short") << good.chopped(1) << damaged;
    QTest::newRow("signature cut by half") << good.chopped(50) << damaged;
    // The separator goes too, so the contract number now stands last, where the signature is
    // looked for.
    QTest::newRow("signature gone") << good.left(good.lastIndexOf(QLatin1Char('~'))) << damaged;
    // Gives 16 fields where only 13, or 15 with an order, are allowed. The next row gives 14,
    // which is refused in the same way.
    QTest::newRow("a field too many")
        << QString(good).replace(QStringLiteral("~12.5~"), QStringLiteral("~12~5~")) << damaged;
    QTest::newRow("order half gone") << QString(good).replace(QStringLiteral("~DD20261215-0031"), QString())
                                     << damaged;
    // Only one hex digit is left before the separator. The total, 1137.5, does not contain "12.5"
    // and stays whole.
    QTest::newRow("broken escape") << QString(good).replace(QStringLiteral("12.5"), QStringLiteral("12%5"))
                                   << damaged;
    QTest::newRow("key id not base32")
        << QString(good).replace(QStringLiteral("~ABCD~"), QStringLiteral("~AB1D~")) << damaged;
}

void tst_signed_ticket::readRefuses() {
    QFETCH(QString, text);
    QFETCH(int, outcome);
    QCOMPARE(int(SignedTicket::Read(text).outcome), outcome);
}

void tst_signed_ticket::linkAndText_data() {
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("address");
    QTest::newRow("none") << QString() << QString();
    // Blanks around the setting are trimmed; the row with a space inside the address shows that
    // one there is refused.
    QTest::newRow("https") << QStringLiteral(" https://hnt.example.cn/verify.html ")
                           << QStringLiteral("https://hnt.example.cn/verify.html");
    QTest::newRow("http") << QStringLiteral("http://192.168.1.10/v.html")
                          << QStringLiteral("http://192.168.1.10/v.html");
    // Content adds "#" and the signed text itself, so a fragment kept from the setting would put a
    // second "#" in the link.
    QTest::newRow("its own fragment dropped")
        << QStringLiteral("https://a.cn/v.html#old") << QStringLiteral("https://a.cn/v.html");
    QTest::newRow("no web address") << QStringLiteral("hnt.example.cn/verify.html") << QString();
    QTest::newRow("a file") << QStringLiteral("file:///home/verify.html") << QString();
    QTest::newRow("a space") << QStringLiteral("https://a.cn/核对 页面.html") << QString();
    QTest::newRow("no host") << QStringLiteral("https://") << QString();
}

void tst_signed_ticket::linkAndText() {
    QFETCH(QString, setting);
    QFETCH(QString, address);
    QCOMPARE(TicketCode::PageAddress(setting), address);
    // Not a complete ticket, and it need not be: wrapping a text in a link and taking it out again
    // does not read its fields.
    const QString text = QStringLiteral("V1~ABCD~x");
    const QString content = TicketCode::Content(text, address);
    QCOMPARE(content, address.isEmpty() ? text : address + QStringLiteral("#") + text);
    // Works on a link and on a bare text alike, so it does not matter whether the code was printed
    // with a check page's address or without.
    QCOMPARE(TicketCode::SignedTextOf(content), text);
    QCOMPARE(TicketCode::SignedTextOf(QStringLiteral("  ") + content + QStringLiteral("\n")), text);
}

// A ticket of long Chinese names (39 Chinese characters in all), from an
// order, behind a check page's address of 29 characters, fits a code of
// version 13 at level M; the signature rides in alphanumeric mode.
void tst_signed_ticket::longTicketFitsTheCode() {
    const QString address = QStringLiteral("https://hnt.example.cn/v.html");
    const QString text = SignedTicket::WithSignature(
        SignedTicket::MakeBody(QStringLiteral("ABCD"), longTicket()).text, someSignature);
    // The signature's base32 uses only capitals and digits, which alphanumeric mode packs in pairs
    // of 11 bits: 51 pairs and a single character of 6 bits make 567 bits, or 71 bytes.
    const TicketCode::Encoded e = TicketCode::Encode(TicketCode::Content(text, address));
    QVERIFY2(e.outcome == TicketCode::Outcome::Encoded,
             qPrintable(QStringLiteral("%1 of %2").arg(e.bytes).arg(e.capacity)));
    QVERIFY2(e.matrix.version <= TicketCode::HighestVersion, qPrintable(QString::number(e.matrix.version)));
    // A QR code grows by four modules a side with each version: version 13 has 17 + 52 = 69. The
    // matrix holds one entry for every module, 69 × 69 at that size.
    QCOMPARE(e.matrix.size, 17 + 4 * e.matrix.version);
    QCOMPARE(e.matrix.dark.size(), e.matrix.size * e.matrix.size);
    qInfo("long ticket: %d of %d bytes, version %d", e.bytes, e.capacity, e.matrix.version);
    // In byte mode alone the signature would take 103 bytes, not 71.
    QVERIFY(e.bytes < QByteArray(TicketCode::Content(text, address).toUtf8()).size());
}

void tst_signed_ticket::tooLongIsSaid() {
    SignedTicket::Values values = longTicket();
    // Chinese characters stay unescaped at three UTF-8 bytes each, so this part takes 120 bytes
    // where the usual one takes 26. The longer address below adds to that.
    values[7].second = QString(40, QChar(0x697C)); // 40 × 楼 in 施工部位
    const QString text = SignedTicket::WithSignature(
        SignedTicket::MakeBody(QStringLiteral("ABCD"), values).text, someSignature);
    const TicketCode::Encoded e = TicketCode::Encode(
        TicketCode::Content(text, QStringLiteral("https://www.hnt-example.com.cn/verify.htm")));
    QCOMPARE(e.outcome, TicketCode::Outcome::TooLong);
    // A refusal still reports both sizes, so that a message can say how far over the text is, but
    // it leaves no matrix that could be drawn by mistake.
    QVERIFY(e.bytes > e.capacity);
    // Pins the limit itself: a change of the highest version or of the error correction level
    // shows up here.
    QCOMPARE(e.capacity, 334);
    QVERIFY(e.matrix.dark.isEmpty());
}

// Runs without a GUI application, so no display is needed. The moc include has to follow the
// class, as it is declared in this source and not in a header.
QTEST_GUILESS_MAIN(tst_signed_ticket)
#include "tst_signed_ticket.moc"
