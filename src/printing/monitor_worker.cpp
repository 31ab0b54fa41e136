#include "printing/monitor_worker.h"

namespace lanora::printing {

MonitorWorker::MonitorWorker(std::unique_ptr<Spooler> spooler, QString printer)
    : spooler_(std::move(spooler)), printer_(std::move(printer)) {
    connect(&timer_, &QTimer::timeout, this, &MonitorWorker::poll);
}

void MonitorWorker::begin(int pollMs) {
    timer_.setInterval(pollMs);
    timer_.start();
    poll();
}

void MonitorWorker::end(bool keepHolding) {
    timer_.stop();
    if (holding_ && !keepHolding)
        spooler_->holdNewJobs(printer_, false);
    holding_ = false;
}

void MonitorWorker::release(int id) {
    spooler_->release(printer_, id);
}

void MonitorWorker::cancel(int id) {
    spooler_->cancel(printer_, id);
}

void MonitorWorker::fail(const QString& reason) {
    if (!failing_)
        Q_EMIT failed(reason);
    failing_ = true;
}

void MonitorWorker::poll() {
    // Until the queue holds new jobs nothing is watched: a job could print unasked.
    if (!holding_) {
        holding_ = spooler_->holdNewJobs(printer_, true);
        if (!holding_) {
            fail(spooler_->lastError());
            return;
        }
    }
    const auto jobs = spooler_->activeJobs(printer_);
    if (!jobs) {
        fail(spooler_->lastError());
        return;
    }
    if (failing_)
        Q_EMIT recovered();
    failing_ = false;
    QList<PrintJob> seen = *jobs;
    QSet<int> active;
    for (const PrintJob& job : seen)
        active.insert(job.id);
    // A job that left the list since the last look is asked for once more, for its last
    // page count.
    for (const int id : std::as_const(active_)) {
        if (active.contains(id))
            continue;
        if (const auto last = spooler_->job(printer_, id); last && last->finished())
            seen.append(*last);
    }
    active_ = active;
    Q_EMIT looked(seen);
}

} // namespace lanora::printing
