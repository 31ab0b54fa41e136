#pragma once

#include "clientsim/client_state.h"
#include "clientsim/pc_tcp.h"
#include "clientsim/report.h"
#include "clientsim/sim_options.h"
#include "net/client_data.h"

#include "clientsim/pc_print.h"
#include "clientsim/pc_sync.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <array>
#include <memory>
#include <optional>

namespace lanora::clientsim {

class UdpEndpoint;

// Datagram counts of the whole simulator.
struct SimStats {
    quint64 sent = 0;
    quint64 received = 0;
    quint64 bytesSent = 0;
    quint64 bytesReceived = 0;
};

// What the shared parts of the simulator lend to every PC.
struct PcContext {
    const SimOptions& options;
    SimStats& stats;
    QRandomGenerator& random;
};

// What one PC heard from the server, for tests to assert on.
class Inbox {
public:
    void record(const net::TClientData& datagram);

    int total() const { return total_; }
    int count(net::TCafeCommand command) const { return counts_[command]; }
    std::optional<net::TCafeCommand> lastCommand() const;
    // The last datagram of that command, or nothing when none came.
    std::optional<net::TClientData> last(net::TCafeCommand command) const;
    std::optional<net::TClientData> last() const { return last_; }

private:
    int total_ = 0;
    std::array<int, 256> counts_{};
    std::optional<net::TClientData> last_;
    QHash<int, net::TClientData> lastOf_;
};

// One client PC: its own loopback address on the client port, a lock-screen client's state,
// periodic ping and traffic reports, and obedience to the server's commands.
class SimulatedPc : public QObject {
    Q_OBJECT
public:
    SimulatedPc(int index, PcContext context);
    ~SimulatedPc() override;

    // Binds the PC's socket (throws EndpointError) and starts its periodic reports with a
    // random phase, so that many PCs do not report in one burst.
    void start();
    void stop();

    int index() const { return index_; }
    const Identity& identity() const { return identity_; }
    QString host() const { return identity_.host; }
    QHostAddress address() const { return address_; }
    Foreground& foreground() { return foreground_; }

    // The client's state; tests may change it, the next datagram reports it.
    ClientState& state() { return state_; }
    const ClientState& state() const { return state_; }
    void setStatus(net::TClientState status) { state_.status = status; }

    // A silent PC neither sends nor hears anything, like one switched off.
    void goSilent();
    void comeBack();
    bool isSilent() const { return silent_; }

    // Traffic counters reported by cmOnline; they grow with every report.
    void setTraffic(quint32 received, quint32 sent);
    quint32 bytesReceived() const { return trafficReceived_; }
    quint32 bytesSent() const { return trafficSent_; }

    const Inbox& inbox() const { return inbox_; }
    int sentCount(net::TCafeCommand command) const { return sentCounts_[command]; }
    // True when the server's last datagram to this PC alone came compressed.
    bool serverCompresses() const { return serverCompresses_; }

    // Sending now, from the PC's own socket to the server. False when the PC is silent or the
    // send failed.
    bool send(const net::TClientData& record);
    bool send(net::TCafeCommand command); // a bare record with the common fields
    bool sendPing();
    bool sendOnline();
    bool sendLoginRequest(const QString& user, const QString& password);
    bool sendRequestForLogin(qint32 value);
    bool sendLogoutRequest();
    // The client program closes: the PC tells the server and falls silent.
    bool sendClose();
    // Answers a capture request: ready (value 1) and listening on `port`, or not (value 0).
    bool sendOffer(net::TCafeCommand command, qint32 port, qint32 value = 1);
    net::TClientData record(net::TCafeCommand command) const;

    // The PC's TCP side: what it fetched from the server so far.
    const QList<Fetched>& fetchedFiles() const;
    // The customer opens the cafeteria: the PC asks the server for the menu.
    void fetchMenu();
    // The customer sends an order: `body` is its lines as the PC writes them.
    bool sendOrder(const QByteArray& body);
    // The lock screen wants its next banner: the PC names the one it showed last, and fetches
    // the content of the one the server answers with.
    bool requestBanner();
    // Fetches the content of a banner the PC names itself, as if the server had offered it.
    void fetchBanner(const QString& name);
    // The customer prints a document of `pages` pages to the café's shared printer.
    bool print(int pages);
    // Synchronisation into the PC's own folder below the simulator's sync root: what its
    // checks and runs came to so far, and whether one is under way. Runs, the one under way
    // too, take at most `bytesPerSecond` (0: as fast as the server sends), so that a test can
    // stop one midway.
    void setSyncRate(qint64 bytesPerSecond);
    qint64 syncRate() const { return syncRate_; }
    QString syncFolder() const;
    const QList<SyncReport>& syncReports() const { return syncReports_; }
    bool syncing() const { return sync_ != nullptr; }
    // The banner whose content the PC fetched last.
    const net::TBannerRecord& shownBanner() const { return shownBanner_; }

    // A datagram for this PC; `viaGroup` when it came to the multicast group.
    void hear(const net::TClientData& datagram, bool viaGroup, bool compressed);

    // One minute of the client's own clock.
    void tickMinute();

Q_SIGNALS:
    void received(int index, const net::TClientData& datagram);
    void fetched(int index, const Fetched& fetched);
    void printed(int index, const lanora::clientsim::Printed& printed);
    void synced(int index, const lanora::clientsim::SyncReport& report);
    void syncProgress(int index, qint64 total, qint64 received);

private:
    void answerPing(bool viaGroup);
    void react(Reaction reaction);
    // Commands answered over TCP: captures offered, files fetched. False for any other.
    bool answerOverTcp(const net::TClientData& command);
    void onDatagram(const QByteArray& bytes);
    // Opens a synchronisation check or run with the server's TCP port; one at a time.
    void synchronise(quint16 port, bool check);

    int index_;
    PcContext context_;
    Identity identity_;
    QHostAddress address_;
    Foreground foreground_;
    ClientState state_;
    std::unique_ptr<UdpEndpoint> endpoint_;
    PcTcp tcp_;
    QTimer pingTimer_;
    QTimer onlineTimer_;
    QTimer rebootTimer_;
    bool silent_ = false;
    bool serverCompresses_ = false;
    quint32 trafficReceived_ = 0;
    quint32 trafficSent_ = 0;
    Inbox inbox_;
    std::array<int, 256> sentCounts_{};
    net::TBannerRecord shownBanner_;
    QPointer<PcSync> sync_;
    std::optional<std::pair<quint16, bool>> nextSync_; // asked for while one was under way
    QList<SyncReport> syncReports_;
    qint64 syncRate_ = 0;
};

} // namespace lanora::clientsim
