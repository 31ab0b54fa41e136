/*
 * Keeps a verdict for each job seen in the queue, keyed by printer, id and creation time. Each
 * look() matches the listed jobs against that map, gives new jobs a verdict and gathers what to
 * ask, release, cancel and charge into a Step. answer() turns a Waiting verdict into Allowed or
 * Refused. Finished jobs are handled one last time and then dropped.
 */
#include "printing/print_tracker.h"

#include <QSet>

#include <algorithm>

namespace lanora::printing {

PrintTracker::Step PrintTracker::look(const QList<PrintJob>& jobs,
                                      const std::function<bool(const PrintJob&)>& isClient,
                                      bool confirm) {
    Step step;
    QSet<JobKey> present;
    for (const PrintJob& job : jobs) {
        const JobKey key = job.key();
        present.insert(key);
        auto seen = jobs_.find(key);
        if (seen == jobs_.end()) {
            if (job.finished())
                continue; // came and went between two looks, never held: nothing to decide
            // `next_` numbers jobs in the order they first appear; waiting() sorts by it.
            Seen fresh{job, Verdict::Allowed, 0, next_++};
            // A non-client job is Uncharged even when held. A client job is Waiting only when held
            // with `confirm` set; otherwise it is Allowed.
            if (!isClient(job))
                fresh.verdict = Verdict::Uncharged;
            else if (job.state == JobState::Held && confirm)
                fresh.verdict = Verdict::Waiting;
            seen = jobs_.insert(key, fresh);
            // A job that was pending when first seen is neither asked about nor released.
            if (job.state == JobState::Held) {
                if (seen->verdict == Verdict::Waiting)
                    step.ask.append(job);
                else
                    step.release.append(job);
            }
        }
        // Stored before the switch, so charging uses this look's page counts.
        seen->job = job;
        switch (seen->verdict) {
        case Verdict::Allowed:
            // Only growth is charged. With charged 3 and a job that now shows pages 5, the job is
            // added to `charge` and charged becomes 5.
            if (job.chargedPages() > seen->charged) {
                seen->charged = job.chargedPages();
                step.charge.append(job);
            }
            break;
        case Verdict::Refused:
            // A cancel the spooler did not carry out is asked for again.
            if (!job.finished())
                step.cancel.append(job);
            break;
        case Verdict::Waiting:
        case Verdict::Uncharged:
            break;
        }
        // Erased after its last charge, so the final page count is still billed.
        if (job.finished())
            jobs_.erase(seen);
    }
    // A job the spooler no longer lists is gone for good, whatever became of it.
    jobs_.removeIf([&present](const auto& entry) { return !present.contains(entry.key()); });
    return step;
}

std::optional<PrintJob> PrintTracker::answer(const JobKey& key, bool allow) {
    // A job already answered, or no longer known, yields nothing.
    const auto seen = jobs_.find(key);
    if (seen == jobs_.end() || seen->verdict != Verdict::Waiting)
        return std::nullopt;
    seen->verdict = allow ? Verdict::Allowed : Verdict::Refused;
    return seen->job;
}

QList<PrintJob> PrintTracker::waiting() const {
    QList<const Seen*> found;
    for (const Seen& s : jobs_)
        if (s.verdict == Verdict::Waiting)
            found.append(&s);
    std::sort(found.begin(), found.end(),
              [](const Seen* a, const Seen* b) { return a->order < b->order; });
    QList<PrintJob> out;
    for (const Seen* s : found)
        out.append(s->job);
    return out;
}

bool PrintTracker::isRefused(const JobKey& key) const {
    const auto seen = jobs_.constFind(key);
    return seen != jobs_.cend() && seen->verdict == Verdict::Refused;
}

} // namespace lanora::printing
