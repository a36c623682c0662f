/*
 * Keeps a journal of ticket saves in a file named after the store file, one line of JSON with a
 * checksum for each save. Line() and FromLine() are counterparts and must change together, or
 * older journals become unreadable. Append() and DropBefore() take turns through a lock on the
 * journal file itself; as DropBefore() replaces that file, both check after locking that they
 * still hold the one in place. Read(), Last() and Since() take no lock, so they pass over a last
 * line that has no newline yet.
 */
#include "tickets/TicketJournal.h"

#include "tickets/TicketFields.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// A line holds the number, the production date and the company ("n", "d",
// "c"), the body's boxes by their number ("b": txt(2), txt(3), ...; a box
// added later comes after them, so that an older line reads it empty) and
// every other field the store keeps by its column ("f"), when it holds a
// text (a ticket of an order: its order's number).
bool ownKey(const TicketField &f) {
    // These three have keys of their own in a line; byColumn() leaves them out so that they are
    // not written twice.
    return f.member == &Ticket::number || f.member == &Ticket::date || f.member == &Ticket::company;
}

const QList<const TicketField *> &boxedBody() {
    static const QList<const TicketField *> fields = [] {
        QList<const TicketField *> found = TicketFields::Where([](const TicketField &f) {
            return f.kept == TicketField::Kept::Body && f.box != TicketField::NoBox;
        });
        // A box is known in a line only by its place in the array, so this order is part of the
        // file format. Putting a new box between old ones would shift the texts of every line
        // already written.
        std::sort(found.begin(), found.end(), [](auto *a, auto *b) { return a->box < b->box; });
        return found;
    }();
    return fields;
}

const QList<const TicketField *> &byColumn() {
    // The remainder: whatever is kept but has neither its own key nor a place in the array. A
    // newly kept field without a box lands here by itself and reads as empty from older lines.
    static const QList<const TicketField *> fields = TicketFields::Where([](const TicketField &f) {
        return f.kept != TicketField::Kept::No && !ownKey(f) && !boxedBody().contains(&f);
    });
    return fields;
}

quint32 crc32(QByteArrayView bytes) {
    // One entry for each byte value, worked out at the first call, so that the loop below takes
    // one lookup for each byte instead of eight shifts.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The usual CRC-32, starting from all ones and inverted at the end: the text "123456789" gives
    // cbf43926.
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Why a write failed, in the clerk's words.
QString failureWords(int error) {
    switch (error) {
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("磁盘配额已用完");
    case EFBIG:
        return QStringLiteral("文件超出了系统允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入的权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString cannotWrite(const QString &journal, int error) {
    return QStringLiteral("无法写入保存记录 %1（%2）").arg(journal, failureWords(error));
}

// write() may take fewer bytes than it was given, so the loop goes on from what is done; a signal
// before any byte went out only repeats the call. After false, errno still holds the cause, and
// the callers read it at once.
bool writeAll(int fd, const QByteArray &bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += put;
    }
    return true;
}

void lockWholly(int fd) {
    // Waits until the other holder is done; a signal only makes it ask again. The lock goes when
    // the descriptor is closed, which is why the callers never unlock but must close on each way
    // out.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Whether the open file is still the one the name gives (DropBefore puts a
// new file in its place).
bool stillNamed(int fd, const QString &path) {
    struct stat open {
    }, named{};
    // An inode number is unique only within its device, so both are compared. If the name is gone,
    // stat() fails and the answer is no.
    return ::fstat(fd, &open) == 0 && ::stat(QFile::encodeName(path).constData(), &named) == 0 &&
           open.st_ino == named.st_ino && open.st_dev == named.st_dev;
}

// A new or renamed file's name lives in its folder, and syncing the file alone does not put that
// name on the disk. This is an extra: a folder that cannot be opened is passed over and the caller
// still succeeds.
void syncFolderOf(const QString &path) {
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QByteArray readAllOf(int fd) {
    QByteArray bytes;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
        at += got;
    }
    return bytes;
}

} // namespace

namespace {

// The date and time of a save's text (yyyy-MM-dd HH:mm:ss), read by hand:
// the parser of QDateTime asks the system for the time zone each time, and
// the start reads thousands of lines.
std::optional<std::pair<QDate, QTime>> timeOf(QStringView text) {
    // The length is tested first, so that the fixed positions read here and below lie inside the
    // text.
    if (text.size() != 19 || text[4] != u'-' || text[7] != u'-' || text[10] != u' ' || text[13] != u':' ||
        text[16] != u':')
        return std::nullopt;
    const auto number = [&text](qsizetype at, qsizetype count, int *value) {
        *value = 0;
        // Builds the value digit by digit: "07" gives 0, then 0 * 10 + 7 = 7. Signs and spaces are
        // refused, which a general number parser might accept.
        for (qsizetype i = at; i < at + count; ++i) {
            if (text[i] < u'0' || text[i] > u'9')
                return false;
            *value = *value * 10 + (text[i].unicode() - u'0');
        }
        return true;
    };
    int y, mo, d, h, mi, sec;
    if (!number(0, 4, &y) || !number(5, 2, &mo) || !number(8, 2, &d) || !number(11, 2, &h) ||
        !number(14, 2, &mi) || !number(17, 2, &sec))
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    // Digits alone are not enough: 2026-02-30 gets this far and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return std::pair{date, time};
}

} // namespace

QDateTime TicketJournal::Entry::when() const {
    // The text is taken as local time. Entries from FromLine() have passed the same check, so the
    // null result concerns entries filled in elsewhere.
    const auto at = timeOf(savedAt);
    return at ? QDateTime(at->first, at->second) : QDateTime();
}

QString TicketJournal::FileFor(const QString &storeFile) {
    return storeFile + QStringLiteral(".saved");
}

QByteArray TicketJournal::Line(const Entry &entry) {
    QJsonArray body;
    // Empty texts are written too, because leaving one out would move every later box forward by
    // one place.
    for (const TicketField *f : boxedBody())
        body.append(entry.ticket.*f->member);
    QJsonObject others;
    for (const TicketField *f : byColumn()) {
        // These carry their column as key, so an empty one can be left out; FromLine() reads a
        // missing key as empty.
        if (!(entry.ticket.*f->member).isEmpty())
            others.insert(f->columnName(), entry.ticket.*f->member);
    }
    QJsonObject o{
        {QStringLiteral("k"), entry.added ? QStringLiteral("add") : QStringLiteral("fix")},
        {QStringLiteral("n"), entry.ticket.number},
        {QStringLiteral("d"), entry.ticket.date},
        {QStringLiteral("c"), entry.ticket.company},
        {QStringLiteral("u"), entry.user},
        {QStringLiteral("t"), entry.savedAt},
        {QStringLiteral("b"), body},
    };
    if (!others.isEmpty())
        o.insert(QStringLiteral("f"), others);
    // JSON escapes tabs and newlines inside texts, so the tab before the checksum and the newline
    // at the end cannot occur in the JSON itself. The checksum is padded to eight digits, abcd
    // becoming 0000abcd, as FromLine() counts on that width.
    const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return json + '\t' + QByteArray::number(crc32(json), 16).rightJustified(8, '0') + '\n';
}

std::optional<TicketJournal::Entry> TicketJournal::FromLine(QByteArrayView line) {
    if (line.endsWith('\n'))
        line.chop(1);
    const qsizetype tab = line.lastIndexOf('\t');
    // The tab and eight digits make nine bytes: with 100 bytes of JSON the tab is at 100 and the
    // line, without its newline, is 109 long.
    if (tab < 0 || line.size() - tab != 9)
        return std::nullopt;
    const QByteArrayView json = line.first(tab);
    bool ok = false;
    const quint32 sum = line.sliced(tab + 1).toByteArray().toUInt(&ok, 16);
    // Checked on the raw bytes before parsing, so a damaged line that still happens to be valid
    // JSON is refused as well.
    if (!ok || sum != crc32(json))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray());
    const QJsonObject o = document.object();
    const QString kind = o.value(QStringLiteral("k")).toString();
    const QJsonArray body = o.value(QStringLiteral("b")).toArray();
    // A shorter array comes from an older line and is accepted. A longer one holds boxes this
    // program does not know; it is refused rather than read with texts lost.
    if ((kind != QLatin1String("add") && kind != QLatin1String("fix")) || body.isEmpty() ||
        body.size() > boxedBody().size())
        return std::nullopt;
    Entry e;
    e.added = kind == QLatin1String("add");
    e.ticket.number = o.value(QStringLiteral("n")).toString();
    e.ticket.date = o.value(QStringLiteral("d")).toString();
    e.ticket.company = o.value(QStringLiteral("c")).toString();
    e.user = o.value(QStringLiteral("u")).toString();
    e.savedAt = o.value(QStringLiteral("t")).toString();
    for (qsizetype i = 0; i < boxedBody().size(); ++i)
        e.ticket.*boxedBody()[i]->member = body.at(i).toString(); // past an older line's end: empty
    const QJsonObject others = o.value(QStringLiteral("f")).toObject();
    for (const TicketField *f : byColumn())
        e.ticket.*f->member = others.value(f->columnName()).toString();
    // Every entry that leaves here has a number and a well-formed time; Since() depends on that
    // when it compares times as texts.
    if (e.ticket.number.isEmpty() || !timeOf(e.savedAt))
        return std::nullopt;
    return e;
}

bool TicketJournal::Append(const QString &journal, const Entry &entry, QString *why) {
    const QByteArray path = QFile::encodeName(journal);
    QByteArray line = Line(entry);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // O_APPEND puts each write at the current end of the file; reading is needed too, for the
        // look at the last byte below.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) {
            *why = cannotWrite(journal, errno);
            return false;
        }
        lockWholly(fd);
        // While this call waited for the lock, DropBefore() may have put a new file in place. A
        // line written to the old one would be lost with it, so the name is opened again, ten
        // times at most.
        if (!stillNamed(fd, journal)) {
            ::close(fd); // renamed over meanwhile: the new file is appended to
            continue;
        }
        struct stat st {};
        ::fstat(fd, &st);
        // Taken under the lock, so no other Append() can add to the file before the write. A
        // failed write is cut back to exactly this size.
        const off_t before = st.st_size;
        // A line cut short by a power failure is ended first, so that it
        // never swallows this one.
        char last = '\n';
        if (before > 0 && ::pread(fd, &last, 1, before - 1) == 1 && last != '\n')
            line.prepend('\n');
        int failed = 0;
        // True is returned only after the data was synced, so a caller may count on the line being
        // on the disk.
        if (!writeAll(fd, line) || ::fdatasync(fd) != 0)
            failed = errno;
        // The cause is already saved in failed, because the calls that clean up may change errno.
        if (failed) {
            // What was written of it goes again: the journal stays as it was.
            if (S_ISREG(st.st_mode) && ::ftruncate(fd, before) == 0)
                ::fdatasync(fd);
            ::close(fd);
            *why = cannotWrite(journal, failed);
            return false;
        }
        if (before == 0)
            syncFolderOf(journal); // a new journal's name is on the disk too
        ::close(fd);
        return true;
    }
    *why = cannotWrite(journal, EAGAIN);
    return false;
}

QList<TicketJournal::Entry> TicketJournal::Read(const QString &journal, int *spoiled) {
    QList<Entry> entries;
    int bad = 0;
    QFile f(journal);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', at);
            const QByteArrayView line =
                QByteArrayView(bytes).sliced(at, (end < 0 ? bytes.size() : end + 1) - at);
            at = end < 0 ? bytes.size() : end + 1;
            // Blank lines are skipped without being counted as spoiled.
            if (line.trimmed().isEmpty())
                continue;
            // A last line without its end was cut short.
            const std::optional<Entry> e = line.endsWith('\n') ? FromLine(line) : std::nullopt;
            if (e)
                entries << *e;
            else
                ++bad;
        }
    }
    if (spoiled)
        *spoiled = bad;
    return entries;
}

std::optional<TicketJournal::Entry> TicketJournal::Last(const QString &journal) {
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Taken once, so each wider window ends at the same byte even if lines are appended meanwhile.
    const qint64 size = f.size();
    // Only the end of the file is read: it grows all day.
    for (qint64 window = 64 * 1024;; window *= 4) {
        // The windows are 64 KB, 256 KB, 1 MB and so on, each read up to the end of the file
        // again, until one holds a readable line or reaches the start.
        const qint64 from = std::max<qint64>(0, size - window);
        if (!f.seek(from))
            return std::nullopt;
        const QByteArray bytes = f.read(size - from);
        qsizetype end = bytes.size();
        // Walks back line by line. The search starts at end - 2 to step over the line's own
        // newline: in "ab\ncd\n" with end 6 it finds the newline at 2, so the line starts at 3;
        // with end 3 it finds none and the line starts at 0.
        while (end > 0) {
            // The start of the line that ends at `end`.
            const qsizetype start = end >= 2 ? bytes.lastIndexOf('\n', end - 2) + 1 : 0;
            if (start == 0 && from > 0)
                break; // may begin before the window
            const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
            if (line.endsWith('\n')) {
                if (std::optional<Entry> e = FromLine(line))
                    return e;
            }
            end = start;
        }
        // The whole file has been looked through and no line was readable.
        if (from == 0)
            return std::nullopt;
    }
}

// Gives the entries saved at or after the time, oldest first. If there are none, it gives the
// newest readable entry instead, so an empty list means that nothing could be read. An invalid
// time gives all entries.
QList<TicketJournal::Entry> TicketJournal::Since(const QString &journal, const QDateTime &when) {
    QList<Entry> newestFirst;
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The times compared as their texts, which sort as the times do.
    const QString since = when.isValid() ? when.toString(timeFormat) : QString();
    const QString readTo = when.isValid() ? when.addSecs(-60).toString(timeFormat) : QString();
    // From the end, a window at a time, each ending where the last began.
    qint64 unread = f.size();
    bool reachedOlder = false;
    for (qint64 window = 64 * 1024; unread > 0 && !reachedOlder; window *= 4) {
        // Unlike Last(), this does not read the same lines again: the next window ends where the
        // first unread line ends.
        const qint64 from = std::max<qint64>(0, unread - window);
        if (!f.seek(from))
            break;
        const QByteArray bytes = f.read(unread - from);
        qsizetype end = bytes.size();
        while (end > 0 && !reachedOlder) {
            const qsizetype start = end >= 2 ? bytes.lastIndexOf('\n', end - 2) + 1 : 0;
            if (start == 0 && from > 0)
                break; // may begin before the window
            const QByteArrayView line = QByteArrayView(bytes).sliced(start, end - start);
            end = start;
            // A last line without its end was cut short.
            const std::optional<Entry> e = line.endsWith('\n') ? FromLine(line) : std::nullopt;
            if (!e)
                continue;
            // Lines need not stand in exact order of time, so reading goes on for a minute past
            // the limit. For 10:00:00, an entry of 09:59:30 is left out but does not stop the
            // search; one of 09:58:59 does.
            if (!readTo.isEmpty() && e->savedAt < readTo) {
                reachedOlder = true;
                if (!newestFirst.isEmpty())
                    break;
            }
            // The last condition lets in the newest readable entry whatever its time; the entries
            // after it must meet the limit.
            if (since.isEmpty() || e->savedAt >= since || newestFirst.isEmpty())
                newestFirst << *e;
        }
        // Whatever lies before end is still unread, including a line cut by the window's start.
        // From 200000 bytes the first window starts at 134464; if its first full line begins at
        // byte 300, the next one ends at 134764.
        unread = from + end;
    }
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

bool TicketJournal::DropBefore(const QString &journal, const QDateTime &when, QString *why) {
    const QByteArray path = QFile::encodeName(journal);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT; // no journal: nothing to drop
        // Held until the new file is in place, so no line can be appended between the reading and
        // the rename and then be lost.
        lockWholly(fd);
        if (!stillNamed(fd, journal)) {
            ::close(fd);
            continue;
        }
        const QByteArray bytes = readAllOf(fd);
        QByteArray kept;
        bool dropped = false;
        for (qsizetype at = 0; at < bytes.size();) {
            const qsizetype end = bytes.indexOf('\n', at);
            const qsizetype next = end < 0 ? bytes.size() : end + 1;
            const QByteArrayView line = QByteArrayView(bytes).sliced(at, next - at);
            at = next;
            const std::optional<Entry> e = line.endsWith('\n') ? FromLine(line) : std::nullopt;
            // An entry saved exactly at the limit stays. The bytes are copied as they are, so the
            // checksum stays valid.
            if (e && e->when() >= when)
                kept += line.toByteArray();
            else
                dropped = true; // older, or spoiled
        }
        // Nothing to remove, so the file is left alone and not rewritten.
        if (!dropped) {
            ::close(fd);
            return true;
        }
        // The process number keeps two programs from writing the same partial file. It lies beside
        // the journal because rename() works only within one file system.
        const QString partial = journal + QStringLiteral(".new-%1").arg(QCoreApplication::applicationPid());
        const QByteArray partialPath = QFile::encodeName(partial);
        const int out = ::open(partialPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        int failed = out < 0 ? errno : 0;
        // Synced before the rename; otherwise a power failure could leave the journal's name on a
        // file whose contents never reached the disk.
        if (!failed && (!writeAll(out, kept) || ::fsync(out) != 0))
            failed = errno;
        // close() can still report a write error. An earlier cause is kept, as it says more.
        if (out >= 0 && ::close(out) != 0 && !failed)
            failed = errno;
        // The name changes over in one step: a reader opening the journal gets either the whole
        // old file or the whole new one. Up to here the old file is untouched, so a failure costs
        // only the partial file.
        if (!failed && ::rename(partialPath.constData(), path.constData()) != 0)
            failed = errno;
        if (failed) {
            ::unlink(partialPath.constData());
            ::close(fd);
            *why = cannotWrite(journal, failed);
            return false;
        }
        syncFolderOf(journal);
        ::close(fd); // programs waiting to append find the new file
        return true;
    }
    *why = cannotWrite(journal, EAGAIN);
    return false;
}
