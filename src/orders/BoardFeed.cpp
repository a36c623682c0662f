/*
 * Keeps one connection for the dispatch board and emits a Reading for each query or failure.
 * open() connects and goes on to read(); after that a socket notice, the poll timer or the gap
 * timer leads to further readings, and readNow() asks for one directly. An error in any of these
 * ends in failed(), which closes the connection and lets the retry timer call open() again. After
 * stop() nothing starts again, because stopped_ is not reset.
 */
#include "orders/BoardFeed.h"

#include "store/DeliveryVolume.h"

#include <QSocketNotifier>

BoardFeed::BoardFeed(std::function<void(Connection &)> connector) : connector_(std::move(connector)) {
    qRegisterMetaType<BoardFeed::Reading>();
    poll_.setInterval(PollMs);
    connect(&poll_, &QTimer::timeout, this, &BoardFeed::storeMayHaveChanged);
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMs);
    connect(&retry_, &QTimer::timeout, this, &BoardFeed::open);
    gap_.setSingleShot(true);
    connect(&gap_, &QTimer::timeout, this, &BoardFeed::read);
}

BoardFeed::~BoardFeed() {
    stop();
}

void BoardFeed::setDays(const QString &from, const QString &to) {
    from_ = from;
    to_ = to;
    // While a retry is pending the new days are only stored; the retry's reading then uses them.
    if (!connected_ && !retry_.isActive())
        open();
    else
        readNow();
}

void BoardFeed::readNow() {
    // While the store is away, the next try reads.
    if (connected_)
        read();
}

void BoardFeed::stop() {
    stopped_ = true;
    poll_.stop();
    retry_.stop();
    gap_.stop();
    notices_.reset();
    connected_ = false;
    conn_.close();
}

void BoardFeed::open() {
    if (stopped_)
        return;
    try {
        connector_(conn_);
        DeliveryVolume::Install(conn_);
        changes_.start();
        connected_ = true;
    } catch (const DbError &e) {
        failed(e);
        return;
    }
    if (conn_.kind() == StoreKind::Embedded)
        poll_.start();
    read();
}

void BoardFeed::read() {
    if (stopped_ || !connected_)
        return;
    gap_.stop();
    Reading reading;
    // Asking changed() before the query matters: a commit that lands during the query is still
    // reported afterwards, whereas clearing notices after it could lose one.
    try {
        // What came before this reading is in it.
        changes_.changed();
        reading.started = std::chrono::steady_clock::now();
        lastRead_ = reading.started;
        reading.orders = OrderStore(conn_).openOrders(from_, to_);
        reading.read = true;
    } catch (const DbError &e) {
        failed(e);
        return;
    }
    Q_EMIT readingDone(reading);
    watchSocket();
    // Notices that arrived while the rows were read are already taken off
    // the socket: they are looked at next, not when it wakes again.
    if (conn_.kind() == StoreKind::Server)
        QMetaObject::invokeMethod(this, &BoardFeed::storeMayHaveChanged, Qt::QueuedConnection);
}

void BoardFeed::storeMayHaveChanged() {
    if (stopped_ || !connected_)
        return;
    try {
        // Taken off the socket even while a reading is due, which then holds them.
        if (!changes_.changed() || gap_.isActive())
            return;
    } catch (const DbError &e) {
        failed(e);
        return;
    }
    const auto since =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - lastRead_)
            .count();
    // With a gap of 250 ms and a reading started 100 ms ago, gap_ fires in 150 ms. Further changes
    // until then return early above, so they share that one reading.
    if (since < ReadGapMs) {
        gap_.start(static_cast<int>(ReadGapMs - since));
        return;
    }
    read();
}

void BoardFeed::failed(const DbError &error) {
    notices_.reset();
    poll_.stop();
    gap_.stop();
    connected_ = false;
    conn_.close();
    Reading reading;
    reading.failure = error.description();
    Q_EMIT readingDone(reading);
    if (!stopped_)
        retry_.start();
}

void BoardFeed::watchSocket() {
    const int socket = changes_.socket();
    if (socket < 0) {
        notices_.reset();
        return;
    }
    // A new connection may have another socket, so the notifier is kept only while the number
    // matches.
    if (notices_ && notices_->socket() == socket)
        return;
    notices_ = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(notices_.get(), &QSocketNotifier::activated, this, &BoardFeed::storeMayHaveChanged);
}
