#pragma once

#include "printing/print_job.h"

#include <QList>
#include <QString>

#include <optional>

namespace lanora::printing {

// The print server, as far as the desk needs it: the jobs of a queue, and held jobs released
// or cancelled one by one. Calls block; a spooler is used from one thread at a time.
class Spooler {
public:
    virtual ~Spooler() = default;

    // Makes the queue hold every new job until it is released (true) or print at once (false).
    virtual bool holdNewJobs(const QString& printer, bool hold) = 0;
    // The queue's jobs that are not finished, by id; none when the server cannot be asked.
    virtual std::optional<QList<PrintJob>> activeJobs(const QString& printer) = 0;
    // One job, finished or not; none when the server no longer knows it.
    virtual std::optional<PrintJob> job(const QString& printer, int id) = 0;
    virtual bool release(const QString& printer, int id) = 0;
    virtual bool cancel(const QString& printer, int id) = 0;

    // Why the last call failed, in words for the operator.
    virtual QString lastError() const = 0;
};

} // namespace lanora::printing
