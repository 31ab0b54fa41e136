/*
 * Runs a set of simulated PCs in one process, all sharing the options, the statistics and one
 * random generator, and relays each PC's signals unchanged as the simulator's own. start() raises
 * the file limit, opens the shared group socket and then starts every PC; if any step throws,
 * stop() undoes what was opened and the error is passed on. While running, a minute timer drives
 * every PC's own clock. Each group datagram is counted, parsed once and handed to every PC.
 */
#include "clientsim/client_simulator.h"

#include "clientsim/udp_endpoint.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <stdexcept>

namespace lanora::clientsim {

using namespace net;

namespace {

// Sockets the process needs beyond the PCs' own: the group socket, the standard streams, the
// event loop's descriptors, a test's server socket.
constexpr quint64 SpareFiles = 64;

// A seed of zero means none was given, so a fresh one is drawn and runs differ; any other value
// makes the generator repeat the same sequence from run to run.
quint32 seedOf(const SimOptions& o) {
    return o.seed != 0 ? o.seed : QRandomGenerator::global()->generate();
}

} // namespace

ClientSimulator::ClientSimulator(const SimOptions& options, QObject* parent)
    : QObject(parent), options_(options), random_(seedOf(options)) {
    const QString why = validate(options_);
    if (!why.isEmpty())
        throw std::invalid_argument(why.toStdString());
    pcs_.reserve(size_t(options_.count));
    for (int i = 0; i < options_.count; ++i) {
        // PCs are numbered from 0 in creation order; that index is what pc() and the relayed
        // signals use.
        pcs_.push_back(std::make_unique<SimulatedPc>(i, PcContext{options_, stats_, random_}));
        connect(pcs_.back().get(), &SimulatedPc::received, this, &ClientSimulator::received);
        connect(pcs_.back().get(), &SimulatedPc::fetched, this, &ClientSimulator::fetched);
        connect(pcs_.back().get(), &SimulatedPc::printed, this, &ClientSimulator::printed);
        connect(pcs_.back().get(), &SimulatedPc::synced, this, &ClientSimulator::synced);
        connect(pcs_.back().get(), &SimulatedPc::syncProgress, this,
                &ClientSimulator::syncProgress);
    }
    // Set up here but started only by start(), so no PC ticks before its sockets are bound.
    minuteTimer_.setInterval(60 * 1000);
    connect(&minuteTimer_, &QTimer::timeout, this, [this] {
        for (auto& pc : pcs_)
            pc->tickMinute();
    });
}

// Stopping first closes the group socket and the PCs' sockets while the PCs still exist.
ClientSimulator::~ClientSimulator() {
    stop();
}

void ClientSimulator::start() {
    if (running_)
        return;
    // One descriptor per PC plus the spare ones: 1000 PCs ask for a limit of 1064.
    raiseFileLimit(quint64(pcs_.size()) + SpareFiles);
    try {
        group_ = std::make_unique<UdpEndpoint>(options_.group, options_.clientPort);
        group_->joinGroup(options_.group);
        connect(group_.get(), &UdpEndpoint::datagram, this,
                [this](const QByteArray& bytes) { onGroupDatagram(bytes); });
        for (auto& pc : pcs_)
            pc->start();
    } catch (...) {
        stop();
        throw;
    }
    // The timer and the flag come last, only once every socket is bound.
    minuteTimer_.start();
    running_ = true;
}

void ClientSimulator::stop() {
    minuteTimer_.stop();
    for (auto& pc : pcs_)
        pc->stop();
    // Closing the group socket ends the flow into onGroupDatagram.
    group_.reset();
    running_ = false;
}

// Linear search; the first PC with that host wins, and null means none has it.
SimulatedPc* ClientSimulator::pcByHost(const QString& host) {
    for (auto& pc : pcs_)
        if (pc->host() == host)
            return pc.get();
    return nullptr;
}

int ClientSimulator::silentCount() const {
    int n = 0;
    for (const auto& pc : pcs_)
        n += pc->isSilent() ? 1 : 0;
    return n;
}

void ClientSimulator::startSession(int index, bool paused) {
    // pc() goes through vector::at, so an index out of range throws std::out_of_range.
    ClientState& s = pc(index).state();
    startOpenSession(s, clock_.now());
    // The session is opened as running, then only the status is changed, so a paused one keeps the
    // same start time and limits.
    if (paused)
        s.status = net::TClientState::csPaused;
}

void ClientSimulator::onGroupDatagram(const QByteArray& bytes) {
    // Counted before parsing, so unreadable datagrams show in the totals too; readDatagram's empty
    // result drops them.
    ++stats_.received;
    stats_.bytesReceived += quint64(bytes.size());
    const auto datagram = readDatagram(bytes);
    if (!datagram)
        return;
    // Only a datagram of exactly one record's length is taken as uncompressed; any other length
    // counts as compressed.
    const bool compressed = bytes.size() != TClientData::RecordSize;
    for (auto& pc : pcs_)
        pc->hear(*datagram, true, compressed);
}

bool ClientSimulator::waitUntil(const std::function<bool()>& condition, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Wakes the loop now and then, so that the deadline is seen even when nothing arrives.
    QTimer wake;
    // Without this timer, WaitForMoreEvents could block past the deadline when nothing arrives; it
    // guarantees a wake-up at least every 10 ms.
    wake.start(10);
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a timeout of 0.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

} // namespace lanora::clientsim
