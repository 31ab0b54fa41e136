#pragma once

#include "platform/clock.h"
#include "timers/orvel_timer.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

namespace lanora::timers {

// The running standalone timers of the front desk, in the order they were created, and their
// file "Data/Timers.ini". Every change that matters (a timer started, a timer ended) rewrites
// the file at once, so the timers survive a restart and a killed server: restored, they go on
// counting from their stored start. Everything runs on the main thread.
class TOrvelTimers : public QObject {
    Q_OBJECT
public:
    static constexpr int TickMs = 1000;

    TOrvelTimers(QString iniPath, const platform::Clock& clock, QObject* parent = nullptr);
    ~TOrvelTimers() override;

    // The money rounding step of the server, copied in by the desk.
    double RoundBy() const { return roundBy_; }
    void setRoundBy(double step) { roundBy_ = step; }

    int Count() const { return int(list_.size()); }
    const TOrvelTimer& Items(int index) const { return *list_.at(std::size_t(index)); }
    // The timer whose section (identity in decimal) is `ID`; null when none runs.
    const TOrvelTimer* GetFromID(const QString& ID) const;

    // A new timer starting now, not yet running: open-ended, or prepaid for `prepaidMinutes`
    // (0: open-ended). Its identity is its own from here on, even when it never runs.
    TOrvelTimer Create(const QString& name, double hourPrice, double minimum,
                       qint64 prepaidMinutes = 0);
    // Sets a created timer running: into the list and the file.
    const TOrvelTimer& Start(TOrvelTimer timer);
    // Ends the timer: it leaves the list and the file. A prepaid timer that ends, stopped here,
    // at its end or at restore, has expired. Nothing for an identity that does not run.
    void Stop(qint64 id);

    // Restores the timers of the file (the desk does it once at start). A prepaid timer whose
    // end passed while the server was off ends at once.
    void ReadTimers();

    // One second of every timer's clock: used and remaining time, prices, prepaid ends.
    // The running desk calls it every TickMs through startTicking(); tests call it directly.
    void Tick();
    void startTicking();
    void stopTicking();

    const QString& path() const { return path_; }

Q_SIGNALS:
    void onTimer(const lanora::timers::TOrvelTimer& timer);     // created
    void onTimeStart(const lanora::timers::TOrvelTimer& timer); // started
    void onTimeEnd(const lanora::timers::TOrvelTimer& timer);   // ended, before it is freed
    void onExpired(const lanora::timers::TOrvelTimer& timer);   // a prepaid timer ended
    void onUpdate(const lanora::timers::TOrvelTimer& timer);    // a value changed
    // The file could not be written: the timers run, but would not survive a restart.
    void onSaveFailed(const QString& path);

private:
    TOrvelTimer& Add(TOrvelTimer timer);
    qint64 newId();
    void save();

    QString path_;
    const platform::Clock& clock_;
    double roundBy_ = 0;
    qint64 lastId_ = 0; // the highest identity given out
    std::vector<std::unique_ptr<TOrvelTimer>> list_;
    QTimer tick_;
};

} // namespace lanora::timers
