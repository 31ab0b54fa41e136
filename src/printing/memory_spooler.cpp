/*
 * An in-memory print queue that tests drive by hand: submit, progress and restart change the job
 * map directly, while the Spooler methods read and change the same map as a real server would. One
 * mutex guards the map, the holding flags and the id counter, and every method takes it.
 * Connection forwards each call to the server, so a monitor can own a Spooler on its thread while
 * the code holding the MemorySpooler keeps submitting and printing. While the server is set
 * unreachable, each Spooler call fails and records an error message; holds and peek still answer.
 */
#include "printing/memory_spooler.h"

#include <QDateTime>
#include <QMutexLocker>

namespace lanora::printing {

int MemorySpooler::submit(const QString& printer, const QString& host, int pages,
                          const QString& document, qint64 created) {
    QMutexLocker locked(&lock_);
    PrintJob job;
    job.id = nextId_++;
    job.printer = printer;
    job.host = host;
    job.document = document;
    job.pages = pages;
    // A `created` of 0 means now.
    job.created = created != 0 ? created : QDateTime::currentSecsSinceEpoch();
    // A printer never set to hold reads as false from `holding_`, so its jobs start pending.
    job.state = holding_.value(printer) ? JobState::Held : JobState::Pending;
    // Ids are counted across all printers, so each `{printer, id}` key is new until restart()
    // clears the map.
    jobs_.insert({printer, job.id}, job);
    return job.id;
}

// A job that is not known is ignored. The state is set without looking at the current one: false
// gives Processing, true gives Completed.
void MemorySpooler::progress(const QString& printer, int id, int pagesDone, bool completed) {
    QMutexLocker locked(&lock_);
    const auto found = jobs_.find({printer, id});
    if (found == jobs_.end())
        return;
    found->pagesDone = pagesDone;
    found->state = completed ? JobState::Completed : JobState::Processing;
}

// Holding flags are kept across a restart; only jobs and the id counter are reset.
void MemorySpooler::restart() {
    QMutexLocker locked(&lock_);
    jobs_.clear();
    nextId_ = 1;
}

// Called with `lock_` held. A success leaves `error_` as it was, so lastError() keeps the last
// failure's words.
bool MemorySpooler::reachable() {
    if (!down_)
        return true;
    error_ = QStringLiteral("The print server cannot be reached.");
    return false;
}

bool MemorySpooler::holdNewJobs(const QString& printer, bool hold) {
    QMutexLocker locked(&lock_);
    if (!reachable())
        return false;
    holding_.insert(printer, hold);
    return true;
}

std::optional<QList<PrintJob>> MemorySpooler::activeJobs(const QString& printer) {
    QMutexLocker locked(&lock_);
    if (!reachable())
        return std::nullopt;
    QList<PrintJob> out;
    // QMap orders keys by printer, then id, so the list comes out in id order as Spooler asks.
    for (const PrintJob& job : std::as_const(jobs_))
        if (job.printer == printer && !job.finished())
            out.append(job);
    return out;
}

std::optional<PrintJob> MemorySpooler::job(const QString& printer, int id) {
    QMutexLocker locked(&lock_);
    if (!reachable())
        return std::nullopt;
    const auto found = jobs_.constFind({printer, id});
    if (found == jobs_.cend())
        return std::nullopt;
    return *found;
}

// Only a held job can be released; a second release of the same job returns false.
bool MemorySpooler::release(const QString& printer, int id) {
    QMutexLocker locked(&lock_);
    if (!reachable())
        return false;
    const auto found = jobs_.find({printer, id});
    if (found == jobs_.end() || found->state != JobState::Held)
        return false;
    found->state = JobState::Pending;
    return true;
}

bool MemorySpooler::cancel(const QString& printer, int id) {
    QMutexLocker locked(&lock_);
    if (!reachable())
        return false;
    const auto found = jobs_.find({printer, id});
    // Canceled, Aborted and Completed jobs count as finished and cannot be cancelled again.
    if (found == jobs_.end() || found->finished())
        return false;
    found->state = JobState::Canceled;
    return true;
}

namespace {

// Holds only a reference; each forwarded call takes the server's mutex inside the server's own
// method.
class Connection : public Spooler {
public:
    explicit Connection(MemorySpooler& server) : server_(server) {}
    bool holdNewJobs(const QString& p, bool hold) override { return server_.holdNewJobs(p, hold); }
    std::optional<QList<PrintJob>> activeJobs(const QString& p) override {
        return server_.activeJobs(p);
    }
    std::optional<PrintJob> job(const QString& p, int id) override { return server_.job(p, id); }
    bool release(const QString& p, int id) override { return server_.release(p, id); }
    bool cancel(const QString& p, int id) override { return server_.cancel(p, id); }
    QString lastError() const override { return server_.lastError(); }

private:
    MemorySpooler& server_;
};

} // namespace

std::unique_ptr<Spooler> MemorySpooler::connect() {
    return std::make_unique<Connection>(*this);
}

QString MemorySpooler::lastError() const {
    QMutexLocker locked(&lock_);
    return error_;
}

// holds and peek skip the reachability check, so a test can inspect the queue while it is down.
bool MemorySpooler::holds(const QString& printer) const {
    QMutexLocker locked(&lock_);
    return holding_.value(printer);
}

std::optional<PrintJob> MemorySpooler::peek(const QString& printer, int id) const {
    QMutexLocker locked(&lock_);
    const auto found = jobs_.constFind({printer, id});
    if (found == jobs_.cend())
        return std::nullopt;
    return *found;
}

} // namespace lanora::printing
