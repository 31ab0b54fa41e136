/*
 * Runs a MonitorWorker on a QThread the monitor owns. Its signals come back to this object through
 * queued connections, and commands are posted to the worker's thread with invokeMethod. The worker
 * is freed by deleteLater when the thread finishes, or by the destructor when the thread never
 * ran.
 */
#include "printing/print_monitor.h"

#include "printing/monitor_worker.h"

namespace lanora::printing {

PrintMonitor::PrintMonitor(std::unique_ptr<Spooler> spooler, QString printer, QObject* parent)
    : QObject(parent), printer_(std::move(printer)) {
    worker_ = new MonitorWorker(std::move(spooler), printer_);
    worker_->moveToThread(&thread_);
    // The worker must be deleted on its own thread, after its event loop ends.
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(worker_, &MonitorWorker::looked, this, &PrintMonitor::looked);
    connect(worker_, &MonitorWorker::failed, this, [this](const QString& reason) {
        // `problem_` is set before the signal, so healthy() is already false in any slot.
        problem_ = reason.isEmpty() ? QStringLiteral("The print server does not answer.") : reason;
        Q_EMIT failed(problem_);
    });
    connect(worker_, &MonitorWorker::recovered, this, [this] {
        problem_.clear();
        Q_EMIT recovered();
    });
}

PrintMonitor::~PrintMonitor() {
    stop();
    // After stop() `worker_` is null, so this deletes nothing then.
    if (!thread_.isRunning())
        delete worker_; // never started: the thread's end cannot free it
}

void PrintMonitor::start(int pollMs) {
    // A null worker means stop() already ran; a monitor does not start twice.
    if (thread_.isRunning() || !worker_)
        return;
    thread_.start();
    MonitorWorker* worker = worker_;
    QMetaObject::invokeMethod(worker, [worker, pollMs] { worker->begin(pollMs); });
}

void PrintMonitor::stop(bool keepHolding) {
    if (!thread_.isRunning())
        return;
    MonitorWorker* worker = worker_;
    QMetaObject::invokeMethod(
        worker, [worker, keepHolding] { worker->end(keepHolding); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    worker_ = nullptr;
}

void PrintMonitor::release(const PrintJob& job) {
    // After stop() the worker is null and the request is dropped.
    if (MonitorWorker* worker = worker_; worker && thread_.isRunning())
        QMetaObject::invokeMethod(worker, [worker, id = job.id] { worker->release(id); });
}

void PrintMonitor::cancel(const PrintJob& job) {
    if (MonitorWorker* worker = worker_; worker && thread_.isRunning())
        QMetaObject::invokeMethod(worker, [worker, id = job.id] { worker->cancel(id); });
}

} // namespace lanora::printing
