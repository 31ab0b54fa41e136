#pragma once

#include "printing/print_job.h"
#include "printing/print_tracker.h"
#include "printing/spooler.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace lanora::printing {
class PrintMonitor;
}
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;

// A job held for the operator's answer, with the PC it came from.
struct PrintRequest {
    printing::PrintJob job;
    QString host; // the PC's host name
    QString ip;
};

// Print monitoring at the front desk: the chosen printer's queue holds every new job, a job
// from one of the café's PCs is asked about (or allowed at once when no confirmation is
// wanted), and the pages of an allowed job are charged to that PC's order book as "Print"
// at the price per page, paid with the session like any cafeteria line. Jobs from machines
// that are no PC of the café print uncharged.
class PrintDesk : public QObject {
    Q_OBJECT
public:
    // The item text of a print charge on the order book.
    static inline const QString PrintItem = QStringLiteral("Print");

    using SpoolerFactory = std::function<std::unique_ptr<printing::Spooler>()>;

    // Without a factory the system's print server is used.
    explicit PrintDesk(ServerRuntime& rt, SpoolerFactory spooler = {}, QObject* parent = nullptr);
    ~PrintDesk() override;

    // Starts or stops watching `printer`; whether it is watched now. No printer: not watched.
    bool setMonitor(bool on, const QString& printer);
    bool monitoring() const;
    // The server stops: watching ends, and the queue keeps holding new jobs for the next start.
    void serverStopping();
    const QString& printer() const { return printer_; }
    // Why the queue cannot be watched right now; empty while it can.
    QString problem() const;

    // Jobs waiting for the operator, oldest first.
    QList<PrintRequest> waiting() const;
    // The operator's answer to a waiting job of the watched queue; false when no job of
    // that id waits.
    bool answer(int jobId, bool allow);

    // One look at the queue, as the monitor hands it over.
    void looked(const QList<printing::PrintJob>& jobs);

Q_SIGNALS:
    // A PC's job waits for the operator's answer.
    void printRequest(const lanora::desk::PrintRequest& request);
    // The queue cannot be watched (the reason), or can again (empty).
    void problemChanged(const QString& reason);

private:
    sessions::TVornClient* clientOf(const printing::PrintJob& job) const;
    PrintRequest requestOf(const printing::PrintJob& job) const;
    void charge(const printing::PrintJob& job);

    ServerRuntime& rt_;
    SpoolerFactory spooler_;
    std::unique_ptr<printing::PrintMonitor> monitor_;
    printing::PrintTracker tracker_;
    QString printer_;
};

// Whether print monitoring runs, on which printer, and what keeps it from working.
QJsonObject printMonitorStatus(ServerRuntime& rt);

} // namespace lanora::desk
