#pragma once

#include "platform/clock.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace lanora::db {
class Database;
}

namespace lanora::desk {

// Keeps an eye on the database server: notices when it goes away, tries to reach it again
// every few seconds while it is away, and says so in the error log, in the window's status
// bar and in the server's status. Work the server does on its own (not an operator's), that
// books money or time and finds the database away, is kept here and done once it is back.
class DatabaseWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int RetryMs = 5000;

    // errorLog: the file the changes are written to.
    DatabaseWatch(db::Database& database, const platform::Clock& clock, QString errorLog,
                  QObject* parent = nullptr);
    ~DatabaseWatch() override;

    void start();
    void stop();
    // One look: a database that is away is tried again, one that is there asked whether it
    // still answers. The timer calls it, tests may too.
    void tick();

    bool reachable() const;
    // When it went away; 0 while it is reachable.
    platform::TDateTime unreachableSince() const { return since_; }
    // What the status bar shows while it is away; empty while it is there.
    QString statusText() const;
    // For `status`: the engine, where it lives (never a password), reachable, since when.
    QJsonObject status() const;

    // Does an automatic booking now, or keeps it when the database cannot be reached and does
    // it once the database is back, exactly once. `what` names it in the error log. Any other
    // failure is passed on, as before.
    void book(const QString& what, std::function<void()> booking);
    // The bookings still waiting for the database, by what they are.
    QStringList waiting() const;

Q_SIGNALS:
    void changed(bool reachable);

private:
    struct Booking {
        QString what;
        std::function<void()> work;
    };

    void reachabilityChanged(bool reachable);
    void catchUp();
    void logBlock(const QString& message);

    db::Database& database_;
    const platform::Clock& clock_;
    QString errorLog_;
    QTimer timer_;
    platform::TDateTime since_ = 0;
    QList<Booking> waiting_;
    bool catchingUp_ = false;
};

} // namespace lanora::desk
