#include "timers/orvel_timers.h"

#include "platform/datetime.h"
#include "timers/timers_file.h"

#include <algorithm>

namespace lanora::timers {

TOrvelTimers::TOrvelTimers(QString iniPath, const platform::Clock& clock, QObject* parent)
    : QObject(parent), path_(std::move(iniPath)), clock_(clock) {
    tick_.setInterval(TickMs);
    connect(&tick_, &QTimer::timeout, this, &TOrvelTimers::Tick);
}

TOrvelTimers::~TOrvelTimers() = default;

const TOrvelTimer* TOrvelTimers::GetFromID(const QString& ID) const {
    for (const auto& t : list_)
        if (t->Section() == ID)
            return t.get();
    return nullptr;
}

// Identities are the milliseconds of the wall clock at creation, and always above every
// identity given out before, so two timers started in the same second (or millisecond) differ,
// and a timer never takes the identity, and so the order lines, of one that ran before it.
qint64 TOrvelTimers::newId() {
    qint64 id = platform::toQDateTime(clock_.now()).toMSecsSinceEpoch();
    for (const auto& t : list_)
        id = std::max(id, t->ID + 1);
    lastId_ = std::max(id, lastId_ + 1);
    return lastId_;
}

TOrvelTimer& TOrvelTimers::Add(TOrvelTimer timer) {
    lastId_ = std::max(lastId_, timer.ID);
    list_.push_back(std::make_unique<TOrvelTimer>(std::move(timer)));
    TOrvelTimer& added = *list_.back();
    Q_EMIT onTimer(added);
    return added;
}

TOrvelTimer TOrvelTimers::Create(const QString& name, double hourPrice, double minimum,
                                 qint64 prepaidMinutes) {
    TOrvelTimer t;
    t.ID = newId();
    t.TimerName = name;
    t.HourPrice = hourPrice;
    t.Minimum = minimum;
    t.StartTime = clock_.now();
    t.Prepaid = prepaidMinutes > 0;
    if (t.Prepaid)
        t.EndTime = t.StartTime + double(prepaidMinutes) * platform::OneMinute;
    t.Tick(t.StartTime, roundBy_);
    return t;
}

const TOrvelTimer& TOrvelTimers::Start(TOrvelTimer timer) {
    timer.Status = TOrvelTimer::Running;
    timer.Active = true;
    TOrvelTimer& t = Add(std::move(timer));
    save();
    Q_EMIT onTimeStart(t);
    Q_EMIT onUpdate(t);
    return t;
}

void TOrvelTimers::Stop(qint64 id) {
    const auto it =
        std::find_if(list_.begin(), list_.end(), [id](const auto& t) { return t->ID == id; });
    if (it == list_.end())
        return;
    // Out of the list and the file first: whoever hears of the end finds the list as it now
    // is, and a handler that stops it again changes nothing.
    const std::unique_ptr<TOrvelTimer> ended = std::move(*it);
    list_.erase(it);
    save();
    ended->Status = TOrvelTimer::Stopped;
    ended->Active = false;
    Q_EMIT onUpdate(*ended);
    Q_EMIT onTimeEnd(*ended);
    if (ended->Prepaid)
        Q_EMIT onExpired(*ended);
}

void TOrvelTimers::ReadTimers() {
    const platform::TDateTime now = clock_.now();
    bool changed = false;
    QList<qint64> expired;
    for (TOrvelTimer t : readTimersFile(path_)) {
        // A section without a usable identity, or with one already taken, gets a new one:
        // two timers must never share order lines.
        if (t.ID <= 0 || GetFromID(t.Section())) {
            t.ID = newId();
            changed = true;
        }
        TOrvelTimer& restored = Add(std::move(t));
        if (restored.Tick(now, roundBy_))
            expired.append(restored.ID);
        else
            Q_EMIT onUpdate(restored);
    }
    if (changed && expired.isEmpty())
        save();
    for (const qint64 id : expired)
        Stop(id);
}

void TOrvelTimers::Tick() {
    const platform::TDateTime now = clock_.now();
    QList<qint64> ended;
    // By index: a handler of the update may start or stop a timer.
    for (std::size_t i = 0; i < list_.size(); ++i) {
        TOrvelTimer& t = *list_[i];
        if (t.Tick(now, roundBy_))
            ended.append(t.ID);
        Q_EMIT onUpdate(t);
    }
    for (const qint64 id : ended)
        Stop(id);
}

void TOrvelTimers::startTicking() {
    tick_.start();
}

void TOrvelTimers::stopTicking() {
    tick_.stop();
}

void TOrvelTimers::save() {
    QList<const TOrvelTimer*> timers;
    for (const auto& t : list_)
        timers.append(t.get());
    if (!writeTimersFile(path_, timers))
        Q_EMIT onSaveFailed(path_);
}

} // namespace lanora::timers
