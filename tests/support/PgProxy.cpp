/*
 * Relays TCP connections between a PostgreSQL client and its server, and can end one at a COMMIT
 * so that a test can lose the connection at a chosen moment. One thread polls the sockets and owns
 * the work on the links. What the client sends is cut into whole protocol messages, because the
 * COMMIT has to be recognised before it goes on; what the server sends passes unread unless an
 * answer is being held. cutAtNextCommit() arms one cut, the next COMMIT recognised takes it, and
 * cutDone_ records that it happened.
 */
#include "PgProxy.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// The codes of the requests a client may send before its startup message.
constexpr quint32 SslRequest = 80877103;
constexpr quint32 GssRequest = 80877104;

// Copied with memcpy because a message can start at any offset, aligned or not. The value is in
// network byte order, and the caller must have checked that 4 bytes are there.
quint32 int32At(const QByteArray &bytes, qsizetype at) {
    quint32 v = 0;
    std::memcpy(&v, bytes.constData() + at, 4);
    return ntohl(v);
}

bool sendAll(int fd, const char *data, qsizetype size) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a vanished peer into an error; otherwise SIGPIPE would end the whole
        // test program. A send may also take only part of the data, hence the loop.
        const ssize_t put = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

int connectTo(const QString &host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return fd;
}

} // namespace

// Pairs one client with its own server connection and owns both sockets: removing the link from
// links_ closes them, which is how either side learns of the end.
struct PgProxy::Link {
    int client = -1;
    int server = -1;
    bool startup = true;           // the client has not sent its startup message yet
    bool holdingAnswer = false;    // the COMMIT went on; the server's answer is kept back
    bool passCommitAnswer = false; // the answer up to the COMMIT's goes on, the rest is kept back
    QByteArray fromClient;         // what the client sent that is no whole message yet
    QByteArray answer;             // the server's answer, kept back

    ~Link() {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }
};

PgProxy::PgProxy(const QString &serverHost, int serverPort)
    : serverHost_(serverHost), serverPort_(serverPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname() reads it back into address for port_.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0 || ::pipe(wake_) != 0)
        throw std::runtime_error(std::strerror(errno));
    port_ = ntohs(address.sin_port);
    // Started last, since run() uses the listener and the pipe at once.
    thread_ = std::make_unique<std::thread>([this] { run(); });
}

PgProxy::~PgProxy() {
    // Set before the write, so that the woken thread finds it true. The links and descriptors may
    // go only after the join, as the thread uses them until then.
    stopping_ = true;
    const char stop = 0;
    if (::write(wake_[1], &stop, 1) < 0) {
        // The thread also looks at stopping_ at least every 100 ms.
    }
    thread_->join();
    links_.clear();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void PgProxy::cutAtNextCommit(Cut how) {
    // Cleared before the cut is armed: the other way round, a COMMIT arriving in between could
    // have its cutDone_ wiped out.
    cutDone_ = false;
    cutAt_ = how;
}

void PgProxy::run() {
    while (!stopping_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        for (const auto &link : links_) {
            fds.push_back({link->client, POLLIN, 0});
            fds.push_back({link->server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        if (fds[0].revents & POLLIN)
            accept();
        // Links are removed after the loop, because erasing inside it would shift the indexes
        // still to be visited.
        std::vector<Link *> ended;
        for (size_t i = 0; i < links_.size(); ++i) {
            Link &link = *links_[i];
            const short clientEvents = fds[2 + 2 * i].revents, serverEvents = fds[3 + 2 * i].revents;
            bool alive = true;
            if (clientEvents & (POLLIN | POLLHUP | POLLERR))
                alive = fromClient(link);
            // Once fromClient() has ended the link, nothing more from the server is passed on.
            if (alive && (serverEvents & (POLLIN | POLLHUP | POLLERR)))
                alive = fromServer(link);
            if (!alive)
                ended.push_back(&link);
        }
        for (Link *link : ended)
            std::erase_if(links_, [link](const auto &l) { return l.get() == link; });
    }
}

void PgProxy::accept() {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // The client's connect succeeds and the connection then ends at once.
    if (refusing_) {
        ::close(client);
        return;
    }
    auto link = std::make_unique<Link>();
    link->client = client;
    link->server = connectTo(serverHost_, serverPort_);
    if (link->server < 0)
        return; // the client sees its connection end
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    links_.push_back(std::move(link));
}

bool PgProxy::fromClient(Link &link) {
    char buffer[65536];
    const ssize_t got = ::recv(link.client, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    link.fromClient.append(buffer, got);
    // Whole messages go on one by one; the COMMIT may be held.
    qsizetype at = 0;
    for (;;) {
        const qsizetype left = link.fromClient.size() - at;
        qsizetype size = 0;
        bool isCommit = false;
        // Messages of this phase have no type byte: a 4-byte length that counts itself, then a
        // code. After an SSL or GSS request the real startup message is still to come, so the
        // phase goes on. The session must stay unencrypted for the lengths to be readable.
        if (link.startup) {
            if (left < 8)
                break;
            size = int32At(link.fromClient, at);
            if (left < size)
                break;
            const quint32 code = int32At(link.fromClient, at + 4);
            link.startup = code == SslRequest || code == GssRequest;
        } else {
            if (left < 5)
                break;
            // The length counts itself but not the type byte. A Parse of COMMIT with no name and
            // no parameter types has length 4 + 1 + 7 + 2 = 14, so size is 15.
            size = 1 + qsizetype(int32At(link.fromClient, at + 1));
            if (left < size)
                break;
            // Parse: the statement's name, then its text, each ending in a zero byte.
            if (link.fromClient.at(at) == 'P') {
                const QByteArray body = link.fromClient.mid(at + 5, size - 5);
                const qsizetype nameEnd = body.indexOf('\0');
                // The 7 bytes include the closing zero, so only exactly COMMIT matches, not
                // "commit" or "COMMIT PREPARED".
                isCommit = nameEnd >= 0 && body.mid(nameEnd + 1).startsWith(QByteArray("COMMIT\0", 7));
            }
        }
        if (isCommit && !link.holdingAnswer) {
            // Taking and clearing the cut in one step means a single COMMIT uses it up, even with
            // several links.
            const Cut how = cutAt_.exchange(Cut::None);
            // The COMMIT is not sent on, though messages before it were; the server rolls back the
            // open transaction when its connection ends.
            if (how == Cut::BeforeCommit) {
                cutDone_ = true;
                return false;
            }
            if (how == Cut::AfterCommit || how == Cut::AfterCommitAnswer)
                link.holdingAnswer = true;
            link.passCommitAnswer = how == Cut::AfterCommitAnswer;
        }
        if (!sendAll(link.server, link.fromClient.constData() + at, size))
            return false;
        at += size;
    }
    // Only what was sent on is dropped; a partial message waits for the next read.
    link.fromClient.remove(0, at);
    return true;
}

bool PgProxy::fromServer(Link &link) {
    char buffer[65536];
    const ssize_t got = ::recv(link.server, buffer, sizeof buffer, 0);
    if (got <= 0)
        return false;
    // The parsing below takes the first byte held for the start of a message, so the client must
    // have had the previous answer in full before its COMMIT.
    if (!link.holdingAnswer)
        return sendAll(link.client, buffer, got);
    // Kept back until the server says it committed (or that the exchange
    // ended); then the connection ends without a word of it.
    link.answer.append(buffer, got);
    for (qsizetype at = 0; link.answer.size() - at >= 5;) {
        const qsizetype size = 1 + qsizetype(int32At(link.answer, at + 1));
        if (link.answer.size() - at < size)
            break;
        const char type = link.answer.at(at);
        const bool committed =
            type == 'C' && link.answer.mid(at + 5, size - 5).startsWith(QByteArray("COMMIT\0", 7));
        // 'C' carries the tag of the finished command, 'Z' says the server is ready again. A
        // COMMIT in a failed transaction is tagged ROLLBACK, so there the 'Z' ends the wait.
        if (committed || type == 'Z') {
            // at + size is the end of the COMMIT's own answer: the client learns that it
            // committed, but never gets the 'Z' after it.
            if (committed && link.passCommitAnswer)
                sendAll(link.client, link.answer.constData(), at + size);
            cutDone_ = true;
            return false;
        }
        at += size;
    }
    return true;
}
