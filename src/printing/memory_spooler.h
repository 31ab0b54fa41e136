#pragma once

#include "printing/spooler.h"

#include <QMap>
#include <QMutex>

#include <memory>

namespace lanora::printing {

// A print server held in memory: jobs are submitted and printed by hand. It stands in for
// the real one where no print server runs (tests, pictures of the window).
class MemorySpooler : public Spooler {
public:
    // A new job from `host`: held when the queue holds new jobs, else pending. Its id.
    int submit(const QString& printer, const QString& host, int pages,
               const QString& document = QStringLiteral("document"), qint64 created = 0);
    // The printer's progress on a job: pages printed, and whether it is done.
    void progress(const QString& printer, int id, int pagesDone, bool completed);
    // The spooler restarts: every job is forgotten and ids start at 1 again.
    void restart();
    // While set, every call fails as an unreachable server would.
    void setUnreachable(bool down) { down_ = down; }
    // A connection to this print server for a monitor to own on its thread, while whoever
    // holds the server keeps submitting and printing. The server must outlive it.
    std::unique_ptr<Spooler> connect();

    bool holdNewJobs(const QString& printer, bool hold) override;
    std::optional<QList<PrintJob>> activeJobs(const QString& printer) override;
    std::optional<PrintJob> job(const QString& printer, int id) override;
    bool release(const QString& printer, int id) override;
    bool cancel(const QString& printer, int id) override;
    QString lastError() const override;

    bool holds(const QString& printer) const;
    std::optional<PrintJob> peek(const QString& printer, int id) const;

private:
    bool reachable();

    mutable QMutex lock_;
    QMap<QString, bool> holding_;
    QMap<std::pair<QString, int>, PrintJob> jobs_;
    int nextId_ = 1;
    bool down_ = false;
    QString error_;
};

} // namespace lanora::printing
