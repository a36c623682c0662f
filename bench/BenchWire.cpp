/*
 * Relays TCP connections between a local program and a database server, counting bytes and
 * exchanges on the way. The constructor opens a loopback listener and a wake pipe, then starts one
 * thread that runs relay(). That thread alone owns the connection pairs, so they need no lock;
 * only the atomic counters are shared with callers of totals() and reset(). The destructor writes
 * to the pipe to end the loop and joins the thread before closing what it polls.
 */
#include "BenchWire.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Tries the resolved addresses in turn, IPv4 or IPv6, until one connects; returns -1 when the name
// does not resolve or no address accepts.
int connectTo(const ServerAddress &a) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(a.host.toUtf8().constData(), std::to_string(a.port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *i = found; i && fd < 0; i = i->ai_next) {
        fd = ::socket(i->ai_family, i->ai_socktype, i->ai_protocol);
        if (fd >= 0 && ::connect(fd, i->ai_addr, i->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0) {
        const int one = 1;
        // Without this, Nagle's algorithm could hold back small messages and add delay to the
        // times being measured.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// A write may take only part of the data, so this repeats with the rest; false means the
// connection can't be used further.
bool writeAll(int fd, const char *data, ssize_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

WireCount::WireCount(const ServerAddress &server) : server_(server) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    // The port in `at` is still 0, so bind lets the system pick a free one, and getsockname then
    // reads it back for address().
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        ::listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr *>(&at), &size) != 0 || ::pipe(wake_) != 0)
        throw std::runtime_error("the wire count's relay cannot listen");
    port_ = ntohs(at.sin_port);
    thread_ = std::thread([this] { relay(); });
}

WireCount::~WireCount() {
    const char stop = 0;
    (void)::write(wake_[1], &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

ServerAddress WireCount::address() const {
    ServerAddress a = server_;
    a.host = QStringLiteral("127.0.0.1");
    a.port = port_;
    return a;
}

WireCount::Totals WireCount::totals() const {
    return {exchanges_.load(), sent_.load(), received_.load()};
}

void WireCount::reset() {
    exchanges_ = 0;
    sent_ = 0;
    received_ = 0;
}

void WireCount::relay() {
    struct Pair {
        int program, server;
        // Starts true so that the program's first bytes on a connection count as an exchange.
        bool serverSpokeLast = true;
    };
    std::vector<Pair> pairs;
    // One buffer serves all pairs because each read is written out in full before the next.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
        for (const Pair &p : pairs) {
            fds.push_back({p.program, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents)
            break;
        if (fds[1].revents & POLLIN) {
            const int program = ::accept(listener_, nullptr, nullptr);
            // Each accepted connection gets its own connection to the server; if that fails, the
            // program's side is closed.
            const int server = program >= 0 ? connectTo(server_) : -1;
            if (server >= 0) {
                const int one = 1;
                setsockopt(program, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                pairs.push_back({program, server});
            } else if (program >= 0) {
                ::close(program);
            }
        }
        std::vector<Pair> open;
        for (size_t i = 0; i < pairs.size(); ++i) {
            Pair p = pairs[i];
            bool ok = true;
            const short fromProgram = fds[2 + 2 * i].revents, fromServer = fds[3 + 2 * i].revents;
            if (fromProgram) {
                const ssize_t n = ::read(p.program, buffer.data(), buffer.size());
                if (n > 0) {
                    // A request arriving in three reads before any answer counts once: the first
                    // read clears the flag, and only bytes from the server set it again.
                    if (p.serverSpokeLast)
                        ++exchanges_;
                    p.serverSpokeLast = false;
                    sent_ += n;
                }
                // End of stream (0) or an error ends the pair, and both sockets are closed below.
                ok = n > 0 && writeAll(p.server, buffer.data(), n);
            }
            if (ok && fromServer) {
                const ssize_t n = ::read(p.server, buffer.data(), buffer.size());
                if (n > 0) {
                    p.serverSpokeLast = true;
                    received_ += n;
                }
                ok = n > 0 && writeAll(p.program, buffer.data(), n);
            }
            if (ok) {
                open.push_back(p);
            } else {
                ::close(p.program);
                ::close(p.server);
            }
        }
        pairs = std::move(open);
    }
    for (const Pair &p : pairs) {
        ::close(p.program);
        ::close(p.server);
    }
}
