#pragma once

#include <QHash>
#include <QString>

#include <cstddef>

// A print job as the desk sees it in the spooler's queue.
namespace lanora::printing {

// The spooler's job states, by the numbers the print protocol gives them.
enum class JobState {
    Pending = 3,
    Held = 4,
    Processing = 5,
    Stopped = 6,
    Canceled = 7,
    Aborted = 8,
    Completed = 9,
};

// Job ids start again when the spooler restarts: a job is told apart from an earlier one of
// the same id by its queue and the time it was created.
struct JobKey {
    QString printer;
    int id = 0;
    qint64 created = 0; // seconds since the epoch

    // One line that names the job for the order book and the control channel.
    QString text() const;
    bool operator==(const JobKey&) const = default;
};

inline size_t qHash(const JobKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.printer, key.id, key.created);
}

struct PrintJob {
    int id = 0;
    QString printer;  // the queue's name
    QString host;     // the machine that sent it: a name or an address, as the spooler saw it
    QString document; // the job's name
    QString user;
    int pages = 0;     // impressions the job holds; 0 while the spooler has not counted them
    int pagesDone = 0; // impressions printed so far
    qint64 created = 0;
    JobState state = JobState::Pending;

    JobKey key() const { return {printer, id, created}; }
    // The pages a charge counts: what the spooler counted, or what was printed when more.
    int chargedPages() const { return qMax(pages, pagesDone); }
    bool finished() const { return int(state) >= int(JobState::Canceled); }
};

// The machine part of a job's originating host: a Windows-style "\\NAME" loses its
// backslashes, any other text stays as it is.
QString jobMachine(const QString& host);

} // namespace lanora::printing
