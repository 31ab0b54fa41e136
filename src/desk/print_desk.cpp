#include "desk/print_desk.h"

#include "desk/database_watch.h"
#include "desk/orders.h"
#include "desk/server_runtime.h"
#include "printing/cups_spooler.h"
#include "printing/print_monitor.h"

namespace lanora::desk {

using printing::PrintJob;

PrintDesk::PrintDesk(ServerRuntime& rt, SpoolerFactory spooler, QObject* parent)
    : QObject(parent), rt_(rt), spooler_(std::move(spooler)) {
    if (!spooler_)
        spooler_ = [] { return std::make_unique<printing::CupsSpooler>(); };
}

// The server going down keeps the queue holding: what the PCs print meanwhile waits for the
// desk's answer rather than printing unasked and uncharged.
PrintDesk::~PrintDesk() {
    serverStopping();
}

void PrintDesk::serverStopping() {
    if (monitor_)
        monitor_->stop(true);
    monitor_.reset();
}

bool PrintDesk::setMonitor(bool on, const QString& printer) {
    if (monitor_ && (!on || printer != printer_)) {
        monitor_->stop();
        monitor_.reset();
        tracker_ = {};
        Q_EMIT problemChanged({});
    }
    printer_ = printer;
    if (!on || printer.isEmpty() || monitor_)
        return monitor_ != nullptr;
    monitor_ = std::make_unique<printing::PrintMonitor>(spooler_(), printer);
    connect(monitor_.get(), &printing::PrintMonitor::looked, this, &PrintDesk::looked);
    connect(monitor_.get(), &printing::PrintMonitor::failed, this, &PrintDesk::problemChanged);
    connect(monitor_.get(), &printing::PrintMonitor::recovered, this,
            [this] { Q_EMIT problemChanged({}); });
    monitor_->start();
    return true;
}

bool PrintDesk::monitoring() const {
    return monitor_ != nullptr;
}

QString PrintDesk::problem() const {
    return monitor_ ? monitor_->problem() : QString();
}

// The PC a job came from: its machine part as an address, else as a host name.
sessions::TVornClient* PrintDesk::clientOf(const PrintJob& job) const {
    const QString machine = printing::jobMachine(job.host);
    if (machine.isEmpty())
        return nullptr;
    sessions::TVornClients& clients = rt_.hub().VornClients();
    if (sessions::TVornClient* byIp = clients.GetFromIp(machine))
        return byIp;
    return clients.GetFromHost(machine);
}

PrintRequest PrintDesk::requestOf(const PrintJob& job) const {
    PrintRequest request{job, {}, {}};
    if (const sessions::TVornClient* client = clientOf(job)) {
        request.host = client->Host();
        request.ip = client->Ip();
    }
    return request;
}

void PrintDesk::looked(const QList<PrintJob>& jobs) {
    if (!monitor_)
        return; // a look that arrived after the monitor was stopped
    const settings::ServerSettings& s = rt_.settingsStore().server();
    const printing::PrintTracker::Step step = tracker_.look(
        jobs, [this](const PrintJob& job) { return clientOf(job) != nullptr; }, s.PrintConfirm);
    for (const PrintJob& job : step.release)
        monitor_->release(job);
    for (const PrintJob& job : step.cancel)
        monitor_->cancel(job);
    for (const PrintJob& job : step.charge)
        charge(job);
    for (const PrintJob& job : step.ask)
        Q_EMIT printRequest(requestOf(job));
}

// The job's pages on its PC's order book, kept up to date as the count grows. The key names
// the queue, the job and its creation, since job ids repeat after a spooler restart.
void PrintDesk::charge(const PrintJob& job) {
    const settings::ServerSettings& s = rt_.settingsStore().server();
    sessions::TVornClient* client = clientOf(job);
    if (!client || !s.PrintMonitor || s.PrintPrice <= 0 || job.chargedPages() <= 0)
        return;
    // Booked when the database is back, should it be away now.
    rt_.databaseWatch().book(QStringLiteral("%1: %2").arg(PrintItem, client->Host()),
                             [this, host = client->Host(), price = s.PrintPrice,
                              pages = job.chargedPages(), key = job.key().text()] {
                                 orderBook(rt_).UpsertOrderByDesc(host, PrintItem, price, pages,
                                                                  key);
                             });
}

QList<PrintRequest> PrintDesk::waiting() const {
    QList<PrintRequest> out;
    for (const PrintJob& job : tracker_.waiting())
        out.append(requestOf(job));
    return out;
}

bool PrintDesk::answer(int jobId, bool allow) {
    if (!monitor_)
        return false;
    for (const PrintJob& job : tracker_.waiting()) {
        if (job.id != jobId)
            continue;
        if (!tracker_.answer(job.key(), allow))
            return false;
        if (allow)
            monitor_->release(job);
        else
            monitor_->cancel(job);
        return true;
    }
    return false;
}

QJsonObject printMonitorStatus(ServerRuntime& rt) {
    PrintDesk& print = rt.printDesk();
    QJsonObject state{{QStringLiteral("monitoring"), print.monitoring()},
                      {QStringLiteral("printer"), print.printer()}};
    if (!print.problem().isEmpty())
        state.insert(QStringLiteral("problem"), print.problem());
    return state;
}

} // namespace lanora::desk
