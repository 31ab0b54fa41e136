#pragma once

#include "clientsim/sim_options.h"
#include "clientsim/simulated_pc.h"
#include "platform/clock.h"

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

namespace lanora::clientsim {

class UdpEndpoint;

// N client PCs in one process. Each PC binds the client port on its own loopback address; one
// shared socket on the multicast group hears the server's group pings and hands them to every
// PC, which answers from its own socket. Everything runs on the thread's Qt event loop.
//
// It opens sockets: use it only inside scripts/netns-run.
class ClientSimulator : public QObject {
    Q_OBJECT
public:
    // The options must pass validate(); anything else throws std::invalid_argument.
    explicit ClientSimulator(const SimOptions& options, QObject* parent = nullptr);
    ~ClientSimulator() override;

    // Binds every socket (throws EndpointError naming the one that failed) and starts the
    // periodic reports.
    void start();
    void stop();
    bool isRunning() const { return running_; }

    const SimOptions& options() const { return options_; }
    int count() const { return int(pcs_.size()); }
    SimulatedPc& pc(int index) { return *pcs_.at(size_t(index)); }
    const SimulatedPc& pc(int index) const { return *pcs_.at(size_t(index)); }
    SimulatedPc* pcByHost(const QString& host);
    const SimStats& stats() const { return stats_; }
    int silentCount() const;

    // Puts PC i into a running (or paused) session since now, as if it had been in use before
    // the simulator started.
    void startSession(int index, bool paused = false);

    // Runs the event loop until the condition holds (true) or the time is up (false).
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);

Q_SIGNALS:
    // Every datagram a PC heard from the server, after it was recorded.
    void received(int index, const net::TClientData& datagram);
    // A PC finished fetching something from the server over TCP.
    void fetched(int index, const Fetched& fetched);
    void printed(int index, const lanora::clientsim::Printed& printed);
    void synced(int index, const lanora::clientsim::SyncReport& report);
    void syncProgress(int index, qint64 total, qint64 received);

private:
    void onGroupDatagram(const QByteArray& bytes);

    SimOptions options_;
    platform::SystemClock clock_;
    QRandomGenerator random_;
    SimStats stats_;
    std::vector<std::unique_ptr<SimulatedPc>> pcs_;
    std::unique_ptr<UdpEndpoint> group_;
    QTimer minuteTimer_;
    bool running_ = false;
};

} // namespace lanora::clientsim
