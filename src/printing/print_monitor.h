#pragma once

#include "printing/print_job.h"
#include "printing/spooler.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace lanora::printing {

class MonitorWorker;

// Watches one print queue from a thread of its own, since the print server may be slow to
// answer: the queue is set to hold every new job, and about once a second the monitor asks
// for the queue's jobs and hands the main thread what it saw. The releases and cancels the
// desk decides are carried out on the same thread, job by job; the queue itself never stops.
class PrintMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int PollMs = 1000;

    PrintMonitor(std::unique_ptr<Spooler> spooler, QString printer, QObject* parent = nullptr);
    ~PrintMonitor() override; // stops

    const QString& printer() const { return printer_; }
    bool running() const { return thread_.isRunning(); }
    // Whether the last look at the queue worked; the reason when it did not.
    bool healthy() const { return problem_.isEmpty(); }
    const QString& problem() const { return problem_; }

    // A monitor runs once: started, stopped, then dropped; another queue gets another one.
    void start(int pollMs = PollMs);
    // Stops watching. Unless told to keep holding, the queue prints new jobs at once again;
    // jobs held already stay held either way.
    void stop(bool keepHolding = false);

    void release(const PrintJob& job);
    void cancel(const PrintJob& job);

Q_SIGNALS:
    // One look at the queue: its unfinished jobs and those that finished since the last look.
    void looked(const QList<lanora::printing::PrintJob>& jobs);
    // The queue cannot be watched (no print server, no right to set it up), or can again.
    void failed(const QString& reason);
    void recovered();

private:
    QString printer_;
    QString problem_;
    QThread thread_;
    MonitorWorker* worker_ = nullptr; // lives on thread_
};

} // namespace lanora::printing
