#pragma once

#include "printing/print_job.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

namespace lanora::printing {

// What the desk decided about each job it saw in the queue. A held job from a known PC is
// asked about (or allowed at once when no confirmation is wanted), a job from a machine that
// is no PC of the café prints uncharged, a refused job is cancelled and never charged, and an
// allowed job is charged as its page count grows. A job is forgotten once it has left the
// queue, so the ids a restarted spooler hands out again start afresh.
class PrintTracker {
public:
    // What to do after a look at the queue.
    struct Step {
        QList<PrintJob> ask;     // held jobs waiting for the operator's answer
        QList<PrintJob> release; // held jobs that may print
        QList<PrintJob> cancel;  // refused jobs still in the queue
        QList<PrintJob> charge;  // allowed jobs whose pages grew: charge chargedPages()
    };

    // `jobs`: the queue's unfinished jobs and those that finished since the last look; a job
    // not among them has left the queue and is forgotten.
    // `isClient`: whether the job came from one of the café's PCs.
    Step look(const QList<PrintJob>& jobs, const std::function<bool(const PrintJob&)>& isClient,
              bool confirm);

    // The operator's answer to a job that was asked about: the job to release or cancel, or
    // none when the job is not waiting for an answer (gone, or answered already).
    std::optional<PrintJob> answer(const JobKey& key, bool allow);

    // The jobs waiting for an answer, oldest first.
    QList<PrintJob> waiting() const;
    bool isRefused(const JobKey& key) const;
    int known() const { return int(jobs_.size()); }

private:
    enum class Verdict { Waiting, Allowed, Refused, Uncharged };
    struct Seen {
        PrintJob job;
        Verdict verdict = Verdict::Waiting;
        int charged = 0;
        qint64 order = 0;
    };
    QHash<JobKey, Seen> jobs_;
    qint64 next_ = 0;
};

} // namespace lanora::printing
