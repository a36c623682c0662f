/*
 * Makes sample tickets, turns them into the values a paper signs, and derives from good signed
 * texts a table of spoiled ones, each with the verdict a checker must reach. A ticket goes through
 * codeTicket and orderValues, and is signed before tamperings reads it back. Most tamperings then
 * edit the values that were read and build the text again around a signature that was made for
 * others.
 */
#include "SignedTickets.h"

#include "tickets/TicketCodeText.h"

// The remainders keep the derived numbers at a fixed width: for n from 0 up, the day runs from 10
// to 27 and the minute from 10 to 59. Ticket 1 gets 20261211, volume 7.5 and 08:11. The number is
// not set here, and orderValues takes the end of the order code from it.
Ticket codeTicket(int n) {
    Ticket t;
    t.date = QStringLiteral("202612%1").arg(10 + n % 18);
    t.company = QStringLiteral("长沙湘江商品混凝土有限公司");
    t.mix = n % 2 ? QStringLiteral("C30") : QStringLiteral("C35P8");
    t.aggregate = QStringLiteral("5-25mm");
    t.cement = QStringLiteral("P.O42.5");
    t.slump = QStringLiteral("180±20");
    t.admixture = QStringLiteral("减水剂");
    t.volume = QStringLiteral("%1.5").arg(6 + n % 7);
    t.contractor = QStringLiteral("中建五局第%1项目部").arg(n);
    t.site = QStringLiteral("梅溪湖%1号地块").arg(n);
    t.buildingPart = QStringLiteral("%1号楼 三层梁板~柱 #2").arg(n); // escapes in the text
    t.mixingPlant = QStringLiteral("2号楼");
    t.truck = QStringLiteral("湘A·%1").arg(10000 + n);
    t.pouringMethod = QStringLiteral("泵送");
    t.mixDesignNumber = QStringLiteral("PB-0231");
    t.cumulativeVolume = QStringLiteral("%1").arg(36 + n * 12);
    t.departureTime = QStringLiteral("08:%1").arg(10 + n % 50);
    t.operatorName = QStringLiteral("李四");
    t.driver = QStringLiteral("王五");
    return t;
}

SignedTicket::Values orderValues(const Ticket &ticket, int version, int copy) {
    return TicketCodeText::Fields(ticket, version, copy,
                                  QStringLiteral("DD20261215-%1").arg(ticket.number.right(3)),
                                  QStringLiteral("HT-2026-长沙-0458"), true);
}

namespace {

// The last character of a text changed to another; an empty text gets one.
QString changedByOne(const QString &text) {
    // An empty text has no last character to read, so an empty field is changed by gaining one.
    if (text.isEmpty())
        return QStringLiteral("1");
    QString changed = text;
    const QChar last = changed.back();
    // The new character stays of the old one's kind, ASCII for ASCII and Chinese otherwise, and
    // always differs from it: "C30" becomes "C31", "1" becomes "2", 李四 becomes 李一.
    if (last.unicode() < 128)
        changed.back() = last == QLatin1Char('1') ? QLatin1Char('2') : QLatin1Char('1');
    else
        changed.back() = last == QChar(0x4E00) ? QChar(0x4E8C) : QChar(0x4E00); // 一, 二
    return changed;
}

// The body is made anew from the values, so the text stays well formed and only the old signature
// fails to fit it.
QString rebuilt(const SignedTicket::Reading &r, const SignedTicket::Values &values) {
    return SignedTicket::WithSignature(SignedTicket::MakeBody(r.keyId, values).text, r.signature);
}

} // namespace

QList<Tampering> tamperings(const QString &good, const QString &otherTicket, const QString &otherPlant) {
    QList<Tampering> table;
    const SignedTicket::Reading r = SignedTicket::Read(good);
    const SignedTicket::Reading other = SignedTicket::Read(otherTicket);
    const SignedTicket::Reading foreign = SignedTicket::Read(otherPlant);
    for (qsizetype i = 0; i < r.values.size(); ++i) {
        SignedTicket::Values values = r.values;
        values[i].second = changedByOne(values[i].second);
        table.append({QStringLiteral("%1 changed by one character").arg(values[i].first), rebuilt(r, values),
                      PlantKeys::Verdict::BadSignature});
    }
    // The two tickets must differ in these fields, or the rebuilt text is the good one again.
    // Volumes repeat every seven tickets: 1 and 8 both have 7.5.
    for (const QString &key : {QStringLiteral("volume"), QStringLiteral("site")}) {
        SignedTicket::Values values = r.values;
        for (auto &[k, v] : values) {
            if (k == key)
                v = other.value(key);
        }
        table.append({QStringLiteral("%1 moved from another ticket").arg(key), rebuilt(r, values),
                      PlantKeys::Verdict::BadSignature});
    }
    table.append({QStringLiteral("another plant's key"), otherPlant, PlantKeys::Verdict::UnknownKey});
    // The foreign values and signature stay together and only the key id is ours, so the key is
    // found and the signature has to fail against it.
    SignedTicket::Reading disguised = foreign;
    disguised.keyId = r.keyId;
    table.append({QStringLiteral("another plant's signature under our key"),
                  rebuilt(disguised, foreign.values), PlantKeys::Verdict::BadSignature});
    table.append({QStringLiteral("another ticket's signature"), rebuilt(other, r.values),
                  PlantKeys::Verdict::BadSignature});
    table.append(
        {QStringLiteral("signature cut short by one"), good.chopped(1), PlantKeys::Verdict::Damaged});
    table.append({QStringLiteral("signature cut by half"), good.chopped(52), PlantKeys::Verdict::Damaged});
    // Taking out one part leaves the text a field short, which must count as damage before any
    // signature is judged.
    QStringList parts = good.split(QLatin1Char('~'));
    parts.removeAt(10);
    table.append(
        {QStringLiteral("a field cut off"), parts.join(QLatin1Char('~')), PlantKeys::Verdict::Damaged});
    table.append({QStringLiteral("a web address"), QStringLiteral("https://www.example.com/"),
                  PlantKeys::Verdict::NotATicket});
    table.append({QStringLiteral("a plain text"), QStringLiteral("送货单 00000001 立方米 12"),
                  PlantKeys::Verdict::NotATicket});
    return table;
}

QString pageOutcome(PlantKeys::Verdict verdict) {
    switch (verdict) {
    case PlantKeys::Verdict::Good:
        return QStringLiteral("good");
    case PlantKeys::Verdict::NotATicket:
        return QStringLiteral("notTicket");
    case PlantKeys::Verdict::Damaged:
        return QStringLiteral("damaged");
    case PlantKeys::Verdict::UnknownKey:
        return QStringLiteral("unknownKey");
    case PlantKeys::Verdict::BadSignature:
        return QStringLiteral("badSignature");
    case PlantKeys::Verdict::NoKeys:
        return QStringLiteral("noKeys");
    }
    // Reached only by a value outside the enum; with no default in the switch, a compiler can warn
    // of a verdict that has no name here.
    return {};
}
