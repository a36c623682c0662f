#pragma once

#include "store/DataStore.h"

#include <QtGlobal>

#include <atomic>
#include <memory>
#include <thread>

// A relay on the loopback between the program and a database server that
// counts what goes over the wire: the bytes each way, and the exchanges (a
// message of the program that waits for the server's answer: each time the
// program speaks after the server did, or first). The program is pointed at
// address() in place of the server.
class WireCount {
public:
    explicit WireCount(const ServerAddress &server);
    ~WireCount();
    WireCount(const WireCount &) = delete;
    WireCount &operator=(const WireCount &) = delete;

    // The server's address with the relay's host and port.
    ServerAddress address() const;

    struct Totals {
        qint64 exchanges = 0;
        qint64 sent = 0;     // bytes from the program to the server
        qint64 received = 0; // bytes from the server to the program
    };
    // Everything counted since the last reset. Whatever the program has
    // received is counted: the relay counts before it passes bytes on.
    Totals totals() const;
    void reset();

private:
    void relay();

    ServerAddress server_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<qint64> exchanges_{0}, sent_{0}, received_{0};
    std::thread thread_;
};
