/*
 * Builds the server hub. The constructor wires the settings, the change marks, the owner adapter
 * and the client list, connects the UDP component's datagrams to OnData and starts one 250 ms
 * service timer. The nested Owner answers each client object's request from the hub's settings,
 * signals and hooks, so client objects reach the hub only through the ClientOwner interface.
 * setSettings, SetMacAddress, SetMulticastIP and UpdateLocalIP keep the cached key, MAC and local
 * IP in step with the settings. SetActive starts and stops the UDP port, the TCP listener and the
 * flush timer in a fixed order, then pings for clients.
 */
#include "server/vorn_class.h"

#include "net/wake_on_lan.h"

#include "net/cafe_record.h"
#include "platform/datetime.h"
#include "platform/log_file.h"

#include <QLocale>

namespace lanora::server {

// The client objects talk to the hub through this: its settings, its events and the session
// operations the hooks provide.
class TVornClass::Owner final : public sessions::ClientOwner {
public:
    explicit Owner(TVornClass& hub) : hub_(hub) {}

    const platform::Clock& clock() const override { return hub_.clock_; }

    QString anonymousName() const override { return hub_.settings_.Anonymous; }
    bool shutdownOnIdle() const override { return hub_.settings_.ShutdownOnIDLE; }
    int shutdownOnIdleMinute() const override { return hub_.settings_.ShutdownOnIDLEMinute; }
    int columnToSort() const override { return hub_.settings_.ColumnToSort; }
    int colSort() const override { return hub_.settings_.ColSort; }

    void onUpdate(TVornClient* client, bool force) override { Q_EMIT hub_.onUpdate(client, force); }
    void onStatus(TVornClient& client, net::TClientState oldStatus) override {
        // A PC that comes back may have restarted its program: it is told the shutdown
        // state again.
        if (client.Status() == net::TClientState::csUnreachable)
            hub_.shutdownStateSent_.remove(client.Host());
        Q_EMIT hub_.onStatus(&client, oldStatus);
    }
    void onIcon(TVornClient& client, sessions::TClientIcon icon) override {
        Q_EMIT hub_.onIcon(&client, icon);
    }
    void onSelect(TVornClient* client) override { Q_EMIT hub_.onSelect(client); }
    void onUpdateDb(TVornClient& client) override { Q_EMIT hub_.onUpdateDb(&client); }

    void saveSession(TVornClient& client) override { hub_.hooks_.saveSession(client); }
    void deleteSavedSession(const QString& host) override { hub_.hooks_.deleteSavedSession(host); }
    void postLogin(TVornClient& client) override { hub_.hooks_.postLogin(client); }
    void relogin(TVornClient& client) override { hub_.hooks_.relogin(client); }
    void logout(TVornClient& client) override { hub_.hooks_.logout(client); }
    // Builds a bare shutdown record; sendTo completes the common fields and addresses it to this
    // one client.
    void sendShutdown(TVornClient& client) override {
        net::TClientData rec;
        rec.Command = net::cmShutdown;
        hub_.sendTo(client, rec);
    }
    void sendVolume(TVornClient& client, int volume) override {
        net::TClientData rec;
        rec.Command = net::cmSetVolume;
        // The volume travels in the record's Info.Data payload, written there by putDataInt.
        net::putDataInt(rec.Info.Data, volume);
        hub_.sendTo(client, rec);
    }
    void sendSetTime(TVornClient& client, qint64 usedMinutes, qint64 remainMinutes) override {
        hub_.sendSetTime(client, usedMinutes, remainMinutes);
    }
    double cafeteriaTotal(const QString& hostOrUser) override {
        return hub_.hooks_.cafeteriaTotal(hostOrUser);
    }

    bool sendRecord(const net::TClientData& record, const QString& ip) override {
        return hub_.SendData(record, ip);
    }
    bool wakeOnLan(const QString& mac) override { return net::WakeOnLan(mac); }
    double calcPrice(TVornClient& client) override { return hub_.hooks_.calcPrice(client); }
    void updateCost(TVornClient& client) override { hub_.UpdateCost(client); }
    sessions::ChangeMarks* changeMarks() override { return &hub_.marks_; }
    void saveSessionName(const QString& mac, const QString& name) override {
        // Without a session store, as in hub tests, the name is dropped silently.
        if (hub_.sessionStore_)
            hub_.sessionStore_->writeSessionName(mac, name);
    }
    void onPause(TVornClient& client) override { Q_EMIT hub_.onPause(&client); }
    void onResume(TVornClient& client) override { Q_EMIT hub_.onResume(&client); }
    void onAddTime(TVornClient& client, int minutes) override {
        Q_EMIT hub_.onAddTime(&client, minutes);
    }
    void onUpdatePanel(TVornClient& client) override { Q_EMIT hub_.onUpdatePanel(&client); }
    void onPayment(TVornClient& client) override { Q_EMIT hub_.onPayment(&client); }

private:
    TVornClass& hub_;
};

namespace {

// Derives the default currency from the system locale, keeping only the first SymbolUnits - 1
// characters of the symbol.
net::TCurrencyInfo systemCurrency() {
    const QLocale locale = QLocale::system();
    net::TCurrencyInfo info;
    info.Symbol = locale.currencySymbol().left(net::TCurrencyInfo::SymbolUnits - 1);
    info.Format = 0;
    // Thousands and Decimal hold one character each, so only the first character of the locale's
    // separator is kept, or a null QChar when the locale gives none.
    info.Thousands = locale.groupSeparator().isEmpty() ? QChar() : locale.groupSeparator().front();
    info.Decimal = locale.decimalPoint().isEmpty() ? QChar() : locale.decimalPoint().front();
    return info;
}

} // namespace

// Initialisation order matters here: marks_ reads its path from home_, and FVornClients is built
// on *owner_, which the header declares before it. network_ reads the host's current network until
// setNetworkSource replaces it.
TVornClass::TVornClass(const platform::Clock& clock, platform::HomeFolder home, bool debug,
                       QObject* parent)
    : QObject(parent), clock_(clock), home_(std::move(home)), FDebug(debug),
      marks_(home_.file(platform::files::ChangePcIni)), currency_(systemCurrency()),
      owner_(std::make_unique<Owner>(*this)), FVornClients(*owner_),
      network_([] { return net::HostNetwork::current(); }) {
    FStartTime = clock_.now();
    if (FDebug)
        DumpLog(QStringLiteral("\r\n\r\n----\r\nStart On: ") + platform::dateToStr(FStartTime) +
                QStringLiteral(" - ") + platform::timeToStr(FStartTime));
    // Passing its own settings_ changes neither the MAC nor the group, so nothing is re-applied;
    // the call only derives key_ and serverMac_ from the default settings.
    setSettings(settings_);
    connect(&Fudp, &net::TKelUdp::dataReceived, this,
            [this](const QByteArray& bytes, const QString& fromIp, quint16 fromPort) {
                OnData(bytes, fromIp, fromPort);
            });
    // Picks the adapter and local IP before any datagram can be sent.
    UpdateLocalIP();

    // The per-PC timers run whether or not the server is active, as the client objects'
    // own timers would; the flush timer only while it is.
    serviceTimer_.setInterval(ServiceIntervalMs);
    connect(&serviceTimer_, &QTimer::timeout, this, &TVornClass::serviceTimers);
    serviceTimer_.start();
}

TVornClass::~TVornClass() {
    // Stopping the service timer first keeps serviceTimers from running again during teardown; the
    // UDP port is then unbound.
    serviceTimer_.stop();
    Fudp.SetActive(false);
}

sessions::ClientOwner& TVornClass::clientOwner() {
    return *owner_;
}

void TVornClass::setSettings(const settings::ServerSettings& value) {
    // Both comparisons are made against the old settings before they are overwritten, because the
    // adapter and the group are only re-applied when they differ.
    const bool macChanged = value.MacAddress != settings_.MacAddress;
    const bool groupChanged = value.MulticastIP != settings_.MulticastIP;
    // A changed ShutdownDisabled means every host must be told the new state, so the record of who
    // has been told is cleared.
    if (value.ShutdownDisabled != settings_.ShutdownDisabled)
        shutdownStateSent_.clear();
    settings_ = value;
    // Only the first settings::KeyLength characters of the key text form key_.
    key_ = net::TCafeKey::fromText(settings_.Key.left(settings::KeyLength));
    serverMac_ = net::TMacAdStr::fromText(settings_.MacAddress);
    // SetMacAddress stores the same value again and also looks the local IP up anew.
    if (macChanged)
        SetMacAddress(value.MacAddress);
    if (groupChanged)
        SetMulticastIP(value.MulticastIP);
}

// ---- adapter and group -----------------------------------------------------------------

void TVornClass::SetMacAddress(const QString& value) {
    settings_.MacAddress = value;
    serverMac_ = net::TMacAdStr::fromText(value);
    // An empty MAC clears serverMac_ but leaves FLocalIP and the UDP component's local IP
    // unchanged.
    if (value.isEmpty())
        return;
    // The IP is taken from FMacList, so it reflects the adapters as they were last listed.
    FLocalIP = net::IpOfMac(FMacList, value);
    Fudp.SetLocalIp(FLocalIP);
}

void TVornClass::SetMulticastIP(const QString& value) {
    settings_.MulticastIP = value.trimmed();
    Fudp.SetMultiCastIP(settings_.MulticastIP);
}

void TVornClass::setNetworkSource(std::function<net::HostNetwork()> source) {
    network_ = std::move(source);
}

void TVornClass::UpdateLocalIP() {
    // An empty result means no adapter was chosen, and nothing changes.
    const auto choice = net::UpdateLocalIP(FMacList, settings_.MacAddress, Fudp, network_());
    if (!choice)
        return;
    if (choice->macAddress != settings_.MacAddress)
        SetMacAddress(choice->macAddress);
    // When the chosen adapter differed, SetMacAddress has already looked an IP up; the choice's
    // own localIp overrides it.
    FLocalIP = choice->localIp;
    Fudp.SetLocalIp(FLocalIP);
}

// ---- start and stop --------------------------------------------------------------------

void TVornClass::SetActive(bool value) {
    // A repeated call with the current state does nothing.
    if (value == FActive)
        return;
    // Stopping clears FActive, unbinds UDP, resets the TCP listener and stops the flush timer; the
    // per-PC service timer keeps running.
    if (!value) {
        FActive = false;
        Fudp.SetActive(false);
        hooks_.resetTcpListener();
        FTimer.stop();
        return;
    }
    // Sessions are restored and the ports copied from the settings before the bind, so port
    // changes take effect only here.
    hooks_.restoreSessions();
    Fudp.SetLocalPort(settings_.LocalPort);
    Fudp.SetRemotePort(settings_.RemotePort);
    hooks_.reloadServiceBanner();
    // The server counts as active only once its port is bound: a failed bind leaves it
    // stopped, so that a second attempt really tries again.
    Fudp.SetActive(true);
    FActive = true;
    // FActive is already true, so the recursive SetActive(false) is not skipped: it runs the full
    // stop path and unbinds the UDP port again.
    if (!hooks_.startTcpListener()) {
        SetActive(false);
        return;
    }
    FTimer.restart(clock_.tickMs());
    Fudp.SetMultiCastIP(settings_.MulticastIP);
    // PingRequest already calls FindClients, so with multicast enabled two pings leave at start.
    PingRequest();
    FindClients();
}

// ---- timers ----------------------------------------------------------------------------

void TVornClass::serviceTimers() {
    const qint64 now = clock_.tickMs();
    // Every 250 ms tick drives the per-PC timers even while the server is stopped; the flush event
    // also needs FActive and a due FTimer, which is rearmed from the current tick.
    FVornClients.serviceTimers(now);
    if (FActive && FTimer.isDue(now)) {
        FTimer.rearm(now);
        Q_EMIT onFlushTime();
    }
}

// ---- discovery -------------------------------------------------------------------------

void TVornClass::PingRequest() {
    // The adapter is refreshed first, so the ping leaves from the current local IP.
    UpdateLocalIP();
    FindClients();
}

void TVornClass::FindClients() {
    // Nothing is sent unless multicast discovery is enabled.
    if (!settings_.MultiCasted)
        return;
    net::TClientData rec;
    rec.Command = net::cmPing;
    rec.Info.SendMode = net::smAll;
    SendData(rec);
}

void TVornClass::UpdateTerminate() {
    net::TClientData rec;
    rec.Command = net::cmUpdateTerminate;
    rec.Info.SendMode = net::smAll;
    // ResInt2 carries the flag: 1 when the client program is to close with the session, 0
    // otherwise.
    rec.Info.ResInt2 = settings_.TerminateOnClose ? 1 : 0;
    SendData(rec);
}

// ---- trace -----------------------------------------------------------------------------

void TVornClass::DumpLog(const QString& text) const {
    // Returns before the line is built; each line is the current date and time, " :: " and the
    // text, appended to the dump file.
    if (!FDebug)
        return;
    platform::appendLogLine(home_.file(platform::files::DumpLog),
                            platform::dateTimeToStr(clock_.now()) + QStringLiteral(" :: ") + text);
}

} // namespace lanora::server
