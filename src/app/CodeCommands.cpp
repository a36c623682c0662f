/*
 * Runs the two command line tasks around signed tickets: checking the text of a ticket's code, and
 * replacing the plant's signing key. run() looks for one of the options, sets up an application
 * object and console output, checks the arguments and hands over to Verify or NewPlantKey, whose
 * result becomes the exit code. Verify first settles the signature against the plant's keys and
 * compares the ticket with the store only when it is good. NewPlantKey opens the store through
 * ProgramStore, renews the key and then writes the check page with the new list of keys.
 */
#include "app/CodeCommands.h"

#include "foundation/AppHome.h"
#include "foundation/Clock.h"
#include "signing/CheckPage.h"
#include "signing/PlantKeys.h"
#include "signing/TicketCode.h"
#include "store/DataStore.h"
#include "store/ProgramStore.h"
#include "store/StoreSetting.h"
#include "tickets/TicketCodeText.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

namespace {

const char *const verifyOption = "--verify";
const char *const newKeyOption = "--new-plant-key";

QString iniPath() {
    return AppHome::filePath(QStringLiteral("login.ini"));
}

// The end date is used only for a key no longer in use. Such keys turn up here because tickets
// signed before a renewal still verify.
QString keyDates(const PlantKey &key) {
    return key.inUse()
               ? QStringLiteral("签名密钥 %1，%2 起用，现在使用中").arg(key.id, key.validFrom)
               : QStringLiteral("签名密钥 %1，%2 起用，%3 停用").arg(key.id, key.validFrom, key.validUntil);
}

// Opens the store of this PC to read it, creating nothing: a PC without a
// store has nothing to check against.
bool openToRead(Connection &conn, QString *why) {
    // Reading the settings and opening either kind of store can throw DbError. Each way to false
    // fills why, which Verify prints as its only explanation.
    try {
        const StoreSetting::Choice choice = StoreSetting::read(iniPath());
        if (choice.kind == StoreKind::Server) {
            conn.openServer(choice.server);
            return true;
        }
        const QString file = AppHome::filePath(QStringLiteral("rpt/ERP.MDB"));
        // Only the embedded store is tested for its file; for a server, a failure shows as a
        // DbError from openServer.
        if (!QFileInfo::exists(file)) {
            *why = QStringLiteral("本电脑没有本厂的数据库（%1），无法核对签名。").arg(file);
            return false;
        }
        conn.openSqliteFile(file);
        return true;
    } catch (const DbError &e) {
        *why = QStringLiteral("无法打开数据库，无法核对签名：%1").arg(e.description());
        return false;
    }
}

// The copy number comes from the signed text, the time, user and printer from the print journal. A
// missing journal entry is reported but does not change the exit code.
void printPrint(const TicketCodeText::Comparison &c, const QString &copy,
                const StoreCommands::Console &console) {
    if (c.printJournaled)
        console.say(QStringLiteral("打印记录：第%1次打印，%2，%3，打印机 %4。")
                        .arg(copy, c.printedAt, c.printedBy, c.printer));
    else
        console.say(QStringLiteral("打印记录：没有第%1次打印的记录。").arg(copy));
}

} // namespace

// The exit codes are written out by hand in this text, so they have to be kept in step with the
// values Verify returns.
QString CodeCommands::HelpLines() {
    return QStringLiteral(
        "  --verify 文字     核对送货单二维码中的文字（或整个链接）：签名是否本厂的，签名的内容，\n"
        "                   与数据库中的送货单是否一致；退出码 0 一致，1 签名不对，\n"
        "                   3 打印后已更正，4 与数据库不一致，5 无法核对\n"
        "  --new-plant-key  停用本厂现在的签名密钥，生成新的密钥（旧密钥签发的送货单仍可核对）\n");
}

int CodeCommands::Verify(const QString &text, const StoreCommands::Console &console) {
    Connection conn(QStringLiteral("verify"));
    QString why;
    if (!openToRead(conn, &why)) {
        console.warn(why);
        return CannotCheck;
    }
    try {
        const QList<PlantKey> keys = PlantKeys(conn, KeyWrap::Local()).all();
        const PlantKeys::Checked checked = PlantKeys::Check(TicketCode::SignedTextOf(text), keys);
        // Each verdict except Good returns from inside the switch, so the code after it works on a
        // reading whose signature has been checked.
        switch (checked.verdict) {
        case PlantKeys::Verdict::NotATicket:
            console.say(QStringLiteral("签名不对：这不是本厂送货单的二维码，其中没有签名的送货单。"));
            return Refused;
        case PlantKeys::Verdict::Damaged:
            console.say(QStringLiteral("签名不对：二维码中的内容不完整或已被改动。"));
            return Refused;
        case PlantKeys::Verdict::UnknownKey:
            console.say(
                QStringLiteral("签名不对：签名所用的密钥 %1 不是本厂的。").arg(checked.reading.keyId));
            return Refused;
        case PlantKeys::Verdict::BadSignature:
            console.say(QStringLiteral("签名不对：送货单的内容已被改动，或不是本厂签发的。"));
            return Refused;
        // Without keys nothing can be said about the paper, so this is a warning with CannotCheck,
        // not a refusal.
        case PlantKeys::Verdict::NoKeys:
            console.warn(QStringLiteral("数据库中还没有本厂的签名密钥，无法核对签名。"));
            return CannotCheck;
        case PlantKeys::Verdict::Good:
            break;
        }
        console.say(QStringLiteral("签名正确：这是本厂签发的送货单（%1）。").arg(keyDates(checked.key)));
        console.say(QStringLiteral("签名的内容："));
        for (const auto &[key, value] : checked.reading.values)
            console.say(QStringLiteral("  %1：%2").arg(SignedTicket::Caption(key), value));

        const QString number = checked.reading.value(QStringLiteral("number"));
        const QString copy = checked.reading.value(QStringLiteral("copy"));
        const TicketCodeText::Comparison c = TicketCodeText::Compare(conn, checked.reading);
        switch (c.standing) {
        // No print record is shown here, unlike in the other three outcomes.
        case TicketCodeText::Standing::NotStored:
            console.say(QStringLiteral("与数据库核对：数据库中没有送货单 %1。").arg(number));
            return Differs;
        case TicketCodeText::Standing::Differs:
            console.say(QStringLiteral("与数据库核对：本纸与数据库中送货单 %1 的第%2版不一致：%3。")
                            .arg(number, checked.reading.value(QStringLiteral("version")),
                                 c.differing.join(QStringLiteral("、"))));
            printPrint(c, copy, console);
            return Differs;
        case TicketCodeText::Standing::CorrectedSince:
            // Each arg call fills the lowest place marker left, in all its places: the paper's
            // version goes into both %2. With paper version 1 and stored version 3 the text names
            // 1, then 3, then 1 again. The last call fills %4 and %5 together.
            console.say(QStringLiteral(
                            "与数据库核对：送货单 %1 在本纸打印后已更正：本纸是第%2版，数据库中现在是第%3版"
                            "（%4 由 %5 保存）。本纸与第%2版一致。")
                            .arg(number)
                            .arg(c.paperVersion)
                            .arg(c.storedVersion)
                            .arg(c.correctedAt, c.correctedBy));
            printPrint(c, copy, console);
            // The paper is genuine and matches its own version, but the store has moved on, hence
            // a code apart from both Good and Differs.
            return CorrectedSince;
        case TicketCodeText::Standing::Current:
            console.say(QStringLiteral("与数据库核对：本纸与数据库中的送货单 %1 一致（第%2版，现在的版本）。")
                            .arg(number)
                            .arg(c.paperVersion));
            printPrint(c, copy, console);
            return Good;
        }
        return Good;
    } catch (const DbError &e) {
        // Reached when reading the keys or the comparison fails. The signature's result may
        // already have been printed by then, yet the exit code is CannotCheck.
        console.warn(QStringLiteral("读取数据库时出错，无法核对：%1").arg(e.description()));
        return CannotCheck;
    }
}

int CodeCommands::NewPlantKey(const StoreCommands::Console &console) {
    ProgramStore store;
    // open() gives the reason for a failure as text; an empty text means the store is open.
    const QString failure = store.open();
    if (!failure.isEmpty()) {
        console.warn(failure);
        return 1;
    }
    try {
        const PlantKeys keys(store.data(), KeyWrap::ForStore(store.data(), iniPath()));
        const PlantKeys::Renewal r = keys.renew(Clock::now());
        if (!r.why.isEmpty()) {
            console.warn(QStringLiteral("无法生成新的签名密钥：%1").arg(r.why));
            console.warn(QStringLiteral("原来的签名密钥没有改变。"));
            return 1;
        }
        // There may be no key to retire, for instance when the store had none in use.
        if (r.retired)
            console.say(QStringLiteral("已停用签名密钥 %1（%2 起用，%3 停用）；它签发的送货单仍可核对。")
                            .arg(r.retired->id, r.retired->validFrom, r.retired->validUntil));
        console.say(QStringLiteral("新的签名密钥 %1 从 %2 起使用。").arg(r.made.id, r.made.validFrom));
        QString why;
        // The list is read again after the renewal, so the page carries the new key. By now the
        // key is already replaced, so a page that cannot be written brings a warning and the exit
        // code stays 0.
        if (CheckPage::Write(CheckPage::HomeFile(), keys.all(), &why))
            console.say(QStringLiteral("核对页面 %1 已写入新的公钥；请把它放到本厂的核对网址上。")
                            .arg(CheckPage::HomeFile()));
        else
            console.warn(why);
        return 0;
    } catch (const DbError &e) {
        console.warn(QStringLiteral("无法生成新的签名密钥：%1").arg(e.description()));
        return 1;
    }
}

std::optional<int> CodeCommands::run(int argc, char **argv) {
    // 0 stands for "no command", as argv[0] is the program itself. The result is then nullopt, and
    // no application object has been made.
    int command = 0;
    for (int i = 1; i < argc; ++i) {
        // The first match wins. The nine characters compared are "--verify=", so an option such as
        // --verify-all is not taken for this one.
        if (!std::strcmp(argv[i], verifyOption) || !std::strncmp(argv[i], "--verify=", 9) ||
            !std::strcmp(argv[i], newKeyOption)) {
            command = i;
            break;
        }
    }
    if (!command)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    // Flushing each line keeps normal output and warnings in order when both streams go to the
    // same place.
    const auto print = [](std::FILE *to, const QString &line) {
        std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), to);
        std::fflush(to);
    };
    const StoreCommands::Console console{{},
                                         [&](const QString &l) { print(stdout, l); },
                                         [&](const QString &l) {
                                             print(stderr, l);
                                         }};
    const QString option = QString::fromLocal8Bit(argv[command]);
    QStringList rest;
    // Arguments before the command count too: "x --verify t" leaves x and t, x is taken as the
    // text, and the leftover t leads to the usage line.
    for (int i = 1; i < argc; ++i) {
        if (i != command)
            rest << QString::fromLocal8Bit(argv[i]);
    }
    if (option.startsWith(QLatin1String(verifyOption))) {
        // Cut at the first equals sign, so "--verify=a=b" gives "a=b". Without one, indexOf gives
        // -1 and the whole option is kept for a moment, until the next argument replaces it.
        QString text = option.mid(option.indexOf(QLatin1Char('=')) + 1);
        if (!option.contains(QLatin1Char('=')))
            text = rest.isEmpty() ? QString() : rest.takeFirst();
        // A text with spaces but no quotes arrives as several arguments. The ones left over are
        // refused here, so that a part of the text is not checked as if it were the whole.
        if (text.trimmed().isEmpty() || !rest.isEmpty()) {
            console.warn(QStringLiteral("用法：vorlane --verify 二维码中的文字（含空格时请加引号）"));
            return WrittenWrongly;
        }
        return Verify(text, console);
    }
    // Stray arguments are refused before the store is opened, because the command retires the key
    // in use.
    if (!rest.isEmpty()) {
        console.warn(QStringLiteral("%1 后面不能再有其他参数：%2").arg(option, rest.join(QLatin1Char(' '))));
        return WrittenWrongly;
    }
    return NewPlantKey(console);
}
