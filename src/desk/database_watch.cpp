/*
 * Watches a database connection and queues automatic bookings that find it unreachable. The
 * database reports reachability changes through a listener, which stamps since_, logs a block and
 * emits changed. Each timer tick pings or reconnects and then replays the queue in order through
 * catchUp. book runs work at once only when nothing is queued and the database is reachable, so
 * queued work is never overtaken.
 */
#include "desk/database_watch.h"

#include "db/database.h"
#include "desk/error_log.h"
#include "lang/localisation.h"
#include "platform/datetime.h"
#include "platform/log_file.h"

#include <QDateTime>

namespace lanora::desk {

namespace {

QString engineName(db::Engine engine) {
    return engine == db::Engine::Postgres ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite");
}

} // namespace

DatabaseWatch::DatabaseWatch(db::Database& database, const platform::Clock& clock, QString errorLog,
                             QObject* parent)
    : QObject(parent), database_(database), clock_(clock), errorLog_(std::move(errorLog)) {
    timer_.setInterval(RetryMs);
    connect(&timer_, &QTimer::timeout, this, &DatabaseWatch::tick);
    database_.setReachabilityListener([this](bool reachable) { reachabilityChanged(reachable); });
}

DatabaseWatch::~DatabaseWatch() {
    // The listener captures this, so it is cleared before the watch is destroyed; bookings still
    // queued are only logged here, never run.
    database_.setReachabilityListener({});
    // What could not be booked before the server stopped is named, so that the operator
    // can book it by hand.
    for (const Booking& b : std::as_const(waiting_))
        logBlock(QStringLiteral("Not booked, the database was away until the server stopped: ") +
                 b.what);
}

void DatabaseWatch::start() {
    // The embedded database cannot go away.
    if (database_.engine() == db::Engine::Postgres)
        timer_.start();
}

void DatabaseWatch::stop() {
    timer_.stop();
}

void DatabaseWatch::tick() {
    if (database_.reachable())
        database_.ping();
    else
        database_.reconnect();
    // The queue is tried after every look, so bookings land on the first tick after a reconnect
    // succeeds; catchUp stops at once while the database is still away.
    catchUp();
}

bool DatabaseWatch::reachable() const {
    return database_.reachable();
}

QString DatabaseWatch::statusText() const {
    if (reachable())
        return {};
    return lang::tx("The database cannot be reached (away since %1); retrying.")
        .arg(platform::toQDateTime(since_).toString(QStringLiteral("HH:mm:ss")));
}

QJsonObject DatabaseWatch::status() const {
    QJsonObject answer{
        {QStringLiteral("engine"), engineName(database_.engine())},
        {QStringLiteral("target"), database_.target().describe()},
        {QStringLiteral("reachable"), reachable()},
    };
    if (!reachable())
        answer.insert(QStringLiteral("unreachableSince"),
                      platform::toQDateTime(since_).toString(Qt::ISODate));
    if (!waiting_.isEmpty())
        answer.insert(QStringLiteral("waitingBookings"), waiting_.size());
    return answer;
}

void DatabaseWatch::book(const QString& what, std::function<void()> booking) {
    // Bookings are done in the order they came: none overtakes one still waiting.
    if (!waiting_.isEmpty() || !database_.reachable()) {
        waiting_.append({what, std::move(booking)});
        return;
    }
    try {
        booking();
    } catch (const db::DbError& e) {
        // Only a lost connection queues the booking; any other database error reaches the caller
        // with nothing booked.
        if (!e.lostConnection)
            throw;
        waiting_.append({what, std::move(booking)});
    }
}

QStringList DatabaseWatch::waiting() const {
    QStringList names;
    for (const Booking& b : waiting_)
        names << b.what;
    return names;
}

// Each waiting booking is done once: it leaves the list when it landed or was refused for
// what it asked (logged); it stays at the head when the database went away again.
void DatabaseWatch::catchUp() {
    // Guards against re-entry, for example from work that calls tick, so the same head booking
    // never runs twice at once.
    if (catchingUp_)
        return;
    catchingUp_ = true;
    while (!waiting_.isEmpty() && database_.reachable()) {
        // Copied rather than referenced: work that calls book while the queue is non-empty appends
        // to waiting_, which could invalidate a reference into the list.
        const Booking next = waiting_.first();
        try {
            next.work();
        } catch (const db::DbError& e) {
            // A lost connection leaves the booking at the head for the next tick; the break skips
            // removeFirst.
            if (e.lostConnection)
                break;
            logBlock(QStringLiteral("Not booked: %1: %2").arg(next.what, e.message));
        } catch (const std::exception& e) {
            logBlock(QStringLiteral("Not booked: %1: %2")
                         .arg(next.what, QString::fromLocal8Bit(e.what())));
        }
        waiting_.removeFirst();
    }
    catchingUp_ = false;
}

void DatabaseWatch::reachabilityChanged(bool reachable) {
    // A reachable database resets since_ to 0, which status and statusText treat as not away; a
    // drop at 14:02:07 reads "away since 14:02:07".
    since_ = reachable ? 0 : clock_.now();
    logBlock(reachable ? QStringLiteral("The database is back: ") + database_.target().describe()
                       : QStringLiteral("The database cannot be reached: ") +
                             database_.target().describe());
    Q_EMIT changed(reachable);
}

void DatabaseWatch::logBlock(const QString& message) {
    platform::appendLogLine(errorLog_, errorBlock({QStringLiteral("Database"), message,
                                                   QStringLiteral("DatabaseWatch"), QString()},
                                                  clock_.now()));
}

} // namespace lanora::desk
