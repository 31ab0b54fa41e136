/*
 * Simulates one client PC as a QObject. start() binds a UDP endpoint on the PC's own loopback
 * address and starts the ping and traffic timers. Received datagrams pass through onDatagram and
 * hear, which record them in the Inbox and answer pings. They also serve or fetch content over TCP
 * through tcp_, or hand the command to obey() and act on the returned Reaction. The silent_ flag
 * stands for the PC being off: sending, hearing and the TCP, sync and print starters refuse while
 * it is set, and comeBack clears it.
 */
#include "clientsim/simulated_pc.h"

#include "clientsim/capture_content.h"
#include "clientsim/udp_endpoint.h"
#include "net/cafe_record.h"
#include "net/payloads.h"

#include <QStringList>

#include <utility>

namespace lanora::clientsim {

using namespace net;

// Keeps a running total, a count per command, the newest datagram, and the newest datagram of each
// command, which replaces the previous one.
void Inbox::record(const TClientData& datagram) {
    ++total_;
    ++counts_[datagram.Command];
    last_ = datagram;
    lastOf_.insert(datagram.Command, datagram);
}

std::optional<TCafeCommand> Inbox::lastCommand() const {
    if (!last_)
        return std::nullopt;
    return last_->Command;
}

// nullopt when no datagram with this command has been recorded.
std::optional<TClientData> Inbox::last(TCafeCommand command) const {
    const auto it = lastOf_.constFind(command);
    if (it == lastOf_.constEnd())
        return std::nullopt;
    return *it;
}

namespace {

// The web filter's rule files, by the names a PC asks the server for them.
const QStringList RuleFiles{
    QStringLiteral("Data\\Rules\\rules.dat"), QStringLiteral("Data\\Rules\\pc.dat"),
    QStringLiteral("Data\\Rules\\hosts.dat"), QStringLiteral("Data\\Rules\\contents.dat"),
    QStringLiteral("Data\\Rules\\trusted.dat")};

// Starts a repeating timer whose first shot comes after a random part of its period.
void startWithPhase(QTimer& timer, int periodMs, QRandomGenerator& random) {
    // A period of zero or less leaves the timer stopped; this is how 0 in the options turns a
    // report off.
    if (periodMs <= 0)
        return;
    // bounded gives 0 to period - 1, so the first shot falls 1 to period ms after start. With 3000
    // it comes anywhere up to 3 s, spreading the PCs' reports apart.
    timer.start(int(random.bounded(quint32(periodMs))) + 1);
}

// The timer's first shot came: from now on it keeps its period.
void keepPeriod(QTimer& timer, int periodMs) {
    // Only the first shot finds a shorter interval, so later shots leave the running timer as it
    // is.
    if (timer.interval() != periodMs)
        timer.setInterval(periodMs);
}

} // namespace

SimulatedPc::SimulatedPc(int index, PcContext context)
    : index_(index), context_(context), address_(addressOf(context.options, index)),
      tcp_(address_, context.options.key) {
    // Identity, foreground window and session state all start from the options; the host name and
    // MAC come from the index.
    const SimOptions& o = context_.options;
    identity_ = Identity{hostNameOf(o, index), macOf(index), o.version, o.key, o.winUser};
    foreground_ = Foreground{o.foregroundApp, o.foregroundTitle, o.os};
    state_.status = o.initialState;
    state_.showPcName = o.showPcName;
    state_.adminUser = o.adminUser;
    state_.adminPass = o.adminPass;

    connect(&pingTimer_, &QTimer::timeout, this, [this] {
        keepPeriod(pingTimer_, context_.options.pingIntervalMs);
        sendPing();
    });
    connect(&onlineTimer_, &QTimer::timeout, this, [this] {
        keepPeriod(onlineTimer_, context_.options.onlineIntervalMs);
        sendOnline();
    });
    connect(&tcp_, &PcTcp::fetchDone, this, [this](const Fetched& f) {
        // A file sent by the desk: the PC says whether it arrived. Rule files it fetched
        // itself are not acknowledged.
        if (f.kind == TransferKind::FileByPath && !RuleFiles.contains(f.path)) {
            TClientData r = record(cmSendFile);
            r.Info.ResInt1 = f.ok() ? 1 : 0;
            send(r);
        }
        // A banner with content is shown; without, the previous one stays on the screen.
        if (f.kind == TransferKind::Banner && f.ok() && f.bytes > 0)
            shownBanner_ = f.banner;
        // Every fetch is passed on, whether acknowledged or not.
        Q_EMIT fetched(index_, f);
    });
    rebootTimer_.setSingleShot(true);
    connect(&rebootTimer_, &QTimer::timeout, this, [this] {
        // A reboot ends with the PC free, whatever session it had, and speaking again.
        state_.status = net::TClientState::csFree;
        comeBack();
    });
}

SimulatedPc::~SimulatedPc() = default;

void SimulatedPc::start() {
    // Created here rather than in the constructor, so a PC neither sends nor hears before start().
    endpoint_ = std::make_unique<UdpEndpoint>(address_, context_.options.clientPort);
    connect(endpoint_.get(), &UdpEndpoint::datagram, this,
            [this](const QByteArray& bytes) { onDatagram(bytes); });
    startWithPhase(pingTimer_, context_.options.pingIntervalMs, context_.random);
    startWithPhase(onlineTimer_, context_.options.onlineIntervalMs, context_.random);
}

void SimulatedPc::stop() {
    pingTimer_.stop();
    onlineTimer_.stop();
    rebootTimer_.stop();
    // Without an endpoint every later send returns false until start() runs again.
    endpoint_.reset();
}

void SimulatedPc::goSilent() {
    // Timers keep running; send() and hear() test the flag, so the PC only stops speaking and
    // listening.
    silent_ = true;
}

void SimulatedPc::comeBack() {
    // Stopping the reboot timer keeps a pending reboot from later resetting the state of a PC
    // switched back on by hand.
    rebootTimer_.stop();
    silent_ = false;
}

void SimulatedPc::setTraffic(quint32 received, quint32 sent) {
    trafficReceived_ = received;
    trafficSent_ = sent;
}

TClientData SimulatedPc::record(TCafeCommand command) const {
    return clientRecord(identity_, state_, command);
}

bool SimulatedPc::send(const TClientData& r) {
    if (silent_ || !endpoint_)
        return false;
    // Compresses when the options ask for it or when the server's last direct datagram was
    // compressed.
    const QByteArray bytes = wireBytes(r, context_.options.compress || serverCompresses_);
    const SimOptions& o = context_.options;
    // A short send counts as a failure and leaves the counters unchanged.
    if (endpoint_->sendTo(bytes, o.server, o.serverPort) != bytes.size())
        return false;
    ++sentCounts_[r.Command];
    ++context_.stats.sent;
    context_.stats.bytesSent += quint64(bytes.size());
    return true;
}

bool SimulatedPc::send(TCafeCommand command) {
    return send(record(command));
}

bool SimulatedPc::sendPing() {
    return send(pingReport(identity_, state_, foreground_));
}

bool SimulatedPc::sendOnline() {
    // Tested before the counters grow, so an off PC's traffic stays as it was.
    if (silent_)
        return false;
    // A PC in use moves more data than one at the lock screen.
    const quint32 scale = state_.status == net::TClientState::csRunning ? 1 : 16;
    // A draw of 160000 adds 160000 while running and 10000 otherwise.
    trafficReceived_ += quint32(context_.random.bounded(20000, 200000)) / scale;
    trafficSent_ += quint32(context_.random.bounded(4000, 40000)) / scale;
    return send(onlineReport(identity_, state_, trafficReceived_, trafficSent_));
}

bool SimulatedPc::sendLoginRequest(const QString& user, const QString& password) {
    TClientData r = record(cmLoginRequest);
    r.Info.User = THostName::fromText(user);
    r.Info.Password = THostName::fromText(password);
    return send(r);
}

bool SimulatedPc::sendRequestForLogin(qint32 value) {
    TClientData r = record(cmRequestForLogin);
    r.Info.ResInt1 = value;
    return send(r);
}

bool SimulatedPc::sendLogoutRequest() {
    // The customer ended the session: the PC tells the server, goes back to its lock screen
    // and reports that it did, keeping the session's details for the server to settle.
    if (!send(cmLogoutRequest))
        return false;
    // Reached only when the request went out, so a failed request leaves the session untouched and
    // sends no cmLogout; the second send's result is returned.
    endByCustomer(state_);
    return send(cmLogout);
}

bool SimulatedPc::sendClose() {
    const bool sent = send(cmClose);
    // The PC goes silent even when the close report could not be sent.
    goSilent();
    return sent;
}

bool SimulatedPc::sendOffer(TCafeCommand command, qint32 port, qint32 value) {
    TClientData r = record(command);
    putPayload(r.Info.Data, TTransferOffer{port, value});
    return send(r);
}

void SimulatedPc::onDatagram(const QByteArray& bytes) {
    ++context_.stats.received;
    context_.stats.bytesReceived += quint64(bytes.size());
    const auto datagram = readDatagram(bytes);
    // Stats count every datagram, readable or not. A size other than RecordSize is taken as
    // compressed, and datagrams from this endpoint are handled as direct, not group, ones.
    if (datagram)
        hear(*datagram, false, bytes.size() != TClientData::RecordSize);
}

void SimulatedPc::hear(const TClientData& datagram, bool viaGroup, bool compressed) {
    // A datagram marked smServer is another client's report, not a command.
    if (silent_ || datagram.Info.SendMode == smServer)
        return;
    // Only direct datagrams decide whether replies are compressed.
    if (!viaGroup)
        serverCompresses_ = compressed;
    inbox_.record(datagram);
    Q_EMIT received(index_, datagram);
    // Pings get a ping report. Everything else goes to answerOverTcp first and reaches obey() only
    // when that returns false.
    if (datagram.Command == cmPing)
        answerPing(viaGroup);
    else if (!answerOverTcp(datagram))
        react(obey(state_, datagram));
}

bool SimulatedPc::answerOverTcp(const TClientData& command) {
    const SimOptions& o = context_.options;
    // The command's data text names the server's port: "5000" gives 5000, and text that is no
    // number gives 0.
    const auto port = [&command] { return quint16(dataText(command.Info.Data).toUInt()); };
    if (!captureFileName(command.Command).isEmpty()) {
        const quint16 listening =
            tcp_.offer(captureContent(command.Command, o.filesFolder, identity_, foreground_));
        // A returned port of 0 means nothing is listening; the offer then carries 0 as its value
        // instead of 1.
        sendOffer(command.Command, listening, listening != 0 ? 1 : 0);
        return true;
    }
    switch (command.Command) {
    case cmUpdate:
        tcp_.fetch(o.server, port(), TransferKind::UpdateFile);
        return true;
    case cmSendRestriction:
        tcp_.fetch(o.server, port(), TransferKind::Restrictions);
        return true;
    case cmRules:
        // Each rule file is fetched on its own from the same port; the fetchDone handler does not
        // acknowledge these.
        for (const QString& name : RuleFiles)
            tcp_.fetch(o.server, port(), TransferKind::FileByPath, name);
        return true;
    case cmSysInfo: { // answered in a datagram of its own
        TSysInfoData info;
        info.Host = ShortString<30>::fromText(identity_.host);
        info.IP = ShortString<30>::fromText(address_.toString());
        info.User = ShortString<30>::fromText(identity_.winUser);
        info.Mac = ShortString<30>::fromText(identity_.mac);
        info.OS = ShortString<255>::fromText(foreground_.os);
        info.MemTotal = 8u << 20; // in KB: 8 GB
        info.MemFree = 3u << 20;
        // Disk sizes are in bytes: 256 GB total and 100 GB free for the first disk.
        info.Disk[0] = qint64(256) << 30;
        info.Free[0] = qint64(100) << 30;
        TClientData r = record(cmSysInfo);
        putPayload(r.Info.Data, info);
        send(r);
        return true;
    }
    case cmBanner: { // the content comes from the port the answer names
        const TBannerRecord banner = takePayload<TBannerRecord>(command.Info.Data);
        // A port outside 1 to 65535 falls back to serverTcpPort.
        const bool portUsable = banner.Port > 0 && banner.Port <= 65535;
        tcp_.fetchBanner(o.server, portUsable ? quint16(banner.Port) : o.serverTcpPort, banner);
        return true;
    }
    // Both sync commands need syncRoot; without it the false return sends them on to obey() like
    // other commands.
    case cmSync:
    case cmSyncCheck:
        if (o.syncRoot.isEmpty()) // a PC without a folder for it takes no part
            return false;
        synchronise(port(), command.Command == cmSyncCheck);
        return true;
    case cmSendFile: {
        const TFileOffer offer = takePayload<TFileOffer>(command.Info.Data);
        // Fetched under its offered name; the fetchDone handler acknowledges it once the fetch
        // ends.
        tcp_.fetch(o.server, quint16(offer.Port), TransferKind::FileByPath, offer.FileName.text());
        return true;
    }
    default:
        return false;
    }
}

const QList<Fetched>& SimulatedPc::fetchedFiles() const {
    return tcp_.fetched();
}

QString SimulatedPc::syncFolder() const {
    const QString& root = context_.options.syncRoot;
    // Root /tmp/s and host PC3 give /tmp/s/PC3; an empty root gives an empty path.
    return root.isEmpty() ? QString() : root + QLatin1Char('/') + identity_.host;
}

void SimulatedPc::setSyncRate(qint64 bytesPerSecond) {
    // Kept for later runs and applied to a run under way.
    syncRate_ = bytesPerSecond;
    if (sync_)
        sync_->setRate(bytesPerSecond);
}

void SimulatedPc::synchronise(quint16 port, bool check) {
    if (silent_)
        return;
    // The server may ask again while the PC still reads what it sent (a stopped run is
    // followed by a check at once): the PC answers when it is done.
    if (sync_) {
        // Only the latest waiting request is kept; an earlier one is replaced.
        nextSync_ = {port, check};
        return;
    }
    sync_ = new PcSync(address_, identity_.key, syncFolder(), this);
    connect(sync_, &PcSync::progress, this, [this](qint64 total, qint64 received) {
        Q_EMIT syncProgress(index_, total, received);
    });
    // The run's own pointer is captured so it is deleted even after sync_ is cleared. The waiting
    // request starts only once sync_ is null; otherwise it would just be queued again.
    connect(sync_, &PcSync::finished, this, [this, exchange = sync_.data()](const SyncReport& r) {
        exchange->deleteLater();
        sync_ = nullptr;
        syncReports_.append(r);
        Q_EMIT synced(index_, r);
        if (const auto next = std::exchange(nextSync_, std::nullopt))
            synchronise(next->first, next->second);
    });
    // The run starts at the current rate, which setSyncRate may change while it runs.
    sync_->start(context_.options.server, port, check, syncRate_);
}

bool SimulatedPc::print(int pages) {
    const SimOptions& o = context_.options;
    if (silent_ || o.printQueue.isEmpty())
        return false;
    // The handler deletes each job once it reports. A true return means only that the job started,
    // not that pages were printed.
    auto* job = new PcPrint(address_, this);
    connect(job, &PcPrint::printed, this, [this, job](const Printed& result) {
        job->deleteLater();
        Q_EMIT printed(index_, result);
    });
    job->print(o.printServer, o.printPort, o.printQueue, pages,
               QStringLiteral("%1 document").arg(identity_.host));
    return true;
}

void SimulatedPc::fetchMenu() {
    if (!silent_)
        tcp_.fetch(context_.options.server, context_.options.serverTcpPort, TransferKind::Menu);
}

bool SimulatedPc::sendOrder(const QByteArray& body) {
    if (silent_)
        return false;
    // True means only that the upload was started.
    tcp_.upload(context_.options.server, context_.options.serverTcpPort, body);
    return true;
}

bool SimulatedPc::requestBanner() {
    TClientData r = record(cmBanner);
    // Carries shownBanner_, the last banner fetched with content, to the server.
    putPayload(r.Info.Data, shownBanner_);
    return send(r);
}

void SimulatedPc::fetchBanner(const QString& name) {
    // Only the name is set, and the fetch goes to serverTcpPort rather than a port named by the
    // server.
    TBannerRecord banner;
    banner.Name = ShortString<255>::fromText(name);
    if (!silent_)
        tcp_.fetchBanner(context_.options.server, context_.options.serverTcpPort, banner);
}

void SimulatedPc::answerPing(bool viaGroup) {
    const int spread = context_.options.replySpreadMs;
    // Direct pings, or a spread of 0, are answered at once. Group pings wait 0 to spread - 1 ms,
    // up to 499 ms with 500, so the PCs' answers do not all arrive together.
    if (!viaGroup || spread <= 0) {
        sendPing();
        return;
    }
    QTimer::singleShot(int(context_.random.bounded(quint32(spread))), this, [this] { sendPing(); });
}

void SimulatedPc::react(Reaction reaction) {
    switch (reaction) {
    case Reaction::None:
        break;
    case Reaction::ReportLogin:
        send(cmLogin);
        break;
    case Reaction::ReportLogout:
        send(cmLogout);
        break;
    case Reaction::PowerOff:
        goSilent();
        break;
    case Reaction::Reboot:
        goSilent();
        // The PC comes back after rebootDelayMs through rebootTimer_, whose handler also frees it.
        rebootTimer_.start(context_.options.rebootDelayMs);
        break;
    case Reaction::ChangeKey:
        // From now on the PC speaks the new key, and says so at once.
        identity_.key = state_.newKey;
        // Both identity_ and tcp_ take the key, so datagrams and TCP transfers use the same one.
        tcp_.setKey(state_.newKey);
        sendPing();
        break;
    }
}

void SimulatedPc::tickMinute() {
    if (!silent_)
        clientsim::tickMinute(state_);
}

} // namespace lanora::clientsim
