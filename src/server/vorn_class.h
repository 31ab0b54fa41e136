#pragma once

#include "net/adapters.h"
#include "net/client_data.h"
#include "net/kel_udp.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "server/server_hooks.h"
#include "server/wrong_key_senders.h"
#include "sessions/change_marks.h"
#include "sessions/client_owner.h"
#include "sessions/client_timer.h"
#include "sessions/session_store.h"
#include "sessions/vorn_clients.h"
#include "settings/server_settings.h"

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace lanora::server {

using sessions::TVornClient;

// The server hub: owns the UDP component, the client list and the settings; turns every
// datagram into updates of a client object and events for the front desk, completes and
// addresses every record the server sends, finds the client PCs and notices when they fall
// silent. Everything runs on the thread that created it.
class TVornClass : public QObject {
    Q_OBJECT
public:
    static constexpr int ServiceIntervalMs = 250;
    static constexpr int FlushIntervalMs = 50000;
    // Clients below this version get every datagram compressed, whatever the setting.
    static inline const QString CompressAlwaysBelow = QStringLiteral("2.1.28 se");

    // `debug` is the "-DUMP" switch of the command line: the trace goes to "Dump.log".
    TVornClass(const platform::Clock& clock, platform::HomeFolder home, bool debug = false,
               QObject* parent = nullptr);
    ~TVornClass() override;

    // What the client objects need from the server (clock, settings, events, session
    // operations); the client list is built on it.
    sessions::ClientOwner& clientOwner();

    ServerHooks& hooks() { return hooks_; }
    // The saved sessions: once set, every report is reconciled with them and the moved/paid
    // marks; without a store (hub tests) only the reported state is taken over.
    void setSessionStore(sessions::SessionStore* store) { sessionStore_ = store; }
    sessions::ChangeMarks& Marks() { return marks_; }
    sessions::TVornClients& VornClients() { return FVornClients; }
    net::TKelUdp& Udp() { return Fudp; }

    // Settings: loaded and saved by the settings store. Ports take effect at the next start.
    const settings::ServerSettings& settings() const { return settings_; }
    void setSettings(const settings::ServerSettings& value);
    const QString& ClientStyle() const { return FClientStyle; }
    void setClientStyle(const QString& style) { FClientStyle = style; }
    // The currency the client PCs show amounts in; the process-wide format by default.
    const net::TCurrencyInfo& Currency() const { return currency_; }
    void setCurrency(const net::TCurrencyInfo& value) { currency_ = value; }
    bool CompressData() const { return settings_.CompressData; }
    void setCompressData(bool on) { settings_.CompressData = on; }

    // Starting binds the UDP port (a net::UdpError propagates and leaves the server
    // stopped), starts the TCP listener and pings the network.
    bool Active() const { return FActive; }
    void SetActive(bool value);

    // The network adapter the server works on.
    const QString& MacAddress() const { return settings_.MacAddress; }
    void SetMacAddress(const QString& value);
    const QString& LocalIP() const { return FLocalIP; }
    const net::AdapterList& MacList() const { return FMacList; }
    void SetMulticastIP(const QString& value);
    void UpdateLocalIP();
    // Where UpdateLocalIP looks; tests hand in their own network.
    void setNetworkSource(std::function<net::HostNetwork()> source);

    // The receive path: one datagram as the UDP component delivers it.
    void OnData(const QByteArray& bytes, const QString& fromIp, quint16 fromPort = 0);
    void SetGlobalData(TVornClient& client, const net::TClientData& rec, const QString& fromIp);
    void DoCommands(TVornClient& client, const net::TClientData& rec);
    void CalcBW(TVornClient& client);

    // The send path: completes the common fields and addresses the record by its send mode
    // (`ip` names the client for smSelected). True when at least one datagram left.
    bool SendData(const net::TClientData& rec, const QString& ip = {});

    // Discovery: a multicast ping that every client PC answers.
    void PingRequest();
    // Tells every PC whether its client program is to close with the session.
    void UpdateTerminate();
    void FindClients();

    // Sending helpers.
    bool SendAdminInfo(const QString& ip);
    bool SendShutdownState(const QString& ip);
    bool SendOrderPort(TVornClient& client);
    bool SendClientOptions(TVornClient& client);
    net::TClientOptions clientOptions() const;
    bool ShowPCName(TVornClient& client, int iShow);
    bool ChangeClientStyle(TVornClient& client, const QString& szStyle);
    bool SendCurrency(TVornClient& client);
    bool TerminateRunning(TVornClient& client, const net::TRunningApp& app);
    bool TerminateActiveApp(TVornClient& client);
    void UpdateCost(TVornClient& client);
    bool sendSetTime(TVornClient& client, qint64 usedMinutes, qint64 remainMinutes);

    // Timers: the per-PC timers and the flush timer, run from one timer of the hub.
    void serviceTimers();

    // The diagnostic trace; writes only when the server was started with "-DUMP".
    bool Debug() const { return FDebug; }
    void DumpLog(const QString& text) const;

    // Status figures. The byte counters wrap at 2^32.
    platform::TDateTime StartTime() const { return FStartTime; }
    quint32 UDPSent() const { return FUDPSent; }
    quint32 UDPRecv() const { return FUDPRecv; }
    quint32 TCPSent() const { return FTCPSent; }
    quint32 TCPRecv() const { return FTCPRecv; }
    void addTCPSent(quint32 bytes) { FTCPSent += bytes; }
    void addTCPRecv(quint32 bytes) { FTCPRecv += bytes; }
    net::TCafeCommand LastSent() const { return FLastSent; }
    net::TCafeCommand LastGet() const { return FLastGet; }
    const QString& LastClientSnd() const { return FLastClientSnd; }
    const QString& LastClientGet() const { return FLastClientGet; }
    // Datagrams dropped because they carried another key.
    quint64 BadKeyCount() const { return badKeyCount_; }
    // The PCs that still speak another key, by address: cut off until they learn the
    // server's key (or the server theirs).
    QList<WrongKeySenders::Sender> WrongKeyPcs() const;
    // A change of the key under way: the PCs have been told `key` but the server still
    // speaks its own. A listed PC that speaks `key` from its listed address has learned it;
    // what it sends is taken as under the server's key, so it stays in the list while the
    // others learn. An empty key ends the change and forgets who learned it.
    void setPendingKey(const QString& key);
    // The listed PCs, by host, that spoke the pending key since it was set.
    const QSet<QString>& PendingKeyLearned() const { return pendingKeyLearned_; }

Q_SIGNALS:
    void onLoginRequest(sessions::TVornClient* client, const net::TClientData& data);
    void onLogin(sessions::TVornClient* client);
    void onLogout(sessions::TVornClient* client);
    void onLogoutRequest(sessions::TVornClient* client);
    void onClientAdd(sessions::TVornClient* client);
    void onUpdatePanel(sessions::TVornClient* client);
    void onUpdate(sessions::TVornClient* client, bool force);
    void onTimer(sessions::TVornClient* client);
    void onBwWarn(sessions::TVornClient* client);
    void onFileSent(sessions::TVornClient* client, int value);
    void onRequestforLogin(sessions::TVornClient* client, int value);
    void onUSBPlugin(sessions::TVornClient* client);
    void onUSBPlugout(sessions::TVornClient* client);
    void onVolume(sessions::TVornClient* client, int volume);
    void onPlugin(sessions::TVornClient* client, const net::TDllInfo& plugin);
    void onChangePass(sessions::TVornClient* client, const net::TPassInfo& data);
    void onSysInfo(sessions::TVornClient* client, const net::TSysInfoData& info);
    void onUSBFile(sessions::TVornClient* client, const QByteArray& stream);
    void unknownCommand(sessions::TVornClient* client, int cmd);
    void onException(sessions::TVornClient* client, const QString& szProc, const QString& message);
    void onFlushTime();
    // Raised by the client objects.
    void onStatus(sessions::TVornClient* client, net::TClientState oldStatus);
    void onIcon(sessions::TVornClient* client, sessions::TClientIcon icon);
    void onUpdateDb(sessions::TVornClient* client);
    void onPause(sessions::TVornClient* client);
    void onResume(sessions::TVornClient* client);
    void onAddTime(sessions::TVornClient* client, int minutes);
    void onPayment(sessions::TVornClient* client);
    void onSelect(sessions::TVornClient* client);

private:
    class Owner;

    void trace(const char* text) const {
        if (FDebug)
            DumpLog(QLatin1String(text));
    }
    void receive(const QByteArray& bytes, const QString& fromIp);
    bool keyAccepted(const net::TClientData& rec, const QString& fromIp);
    bool learnedPendingKey(const net::TClientData& rec, const QString& fromIp);
    void reconcile(TVornClient& client, const net::TClientData& rec);
    void updatePing(TVornClient& client, const net::TClientData& rec);
    void pingForeground(TVornClient& client, const net::TRunningApp& reported,
                        const net::TPingReport* report);
    void pingCredentials(TVornClient& client, const net::TPingReport& report);
    bool updateOnline(TVornClient& client, const net::TClientData& rec);
    void CheckClientOptions(TVornClient& client, const net::TClientData& rec);
    void checkCurrency(TVornClient& client, const net::TClientData& rec);
    void logoutRequest(TVornClient& client, const net::TClientData& rec);
    void capture(TVornClient& client, const net::TClientData& rec, net::TThreadMode mode);
    void updatePrice(TVornClient& client);

    // One record to one client, the way the helpers send.
    bool sendTo(TVornClient& client, net::TClientData rec);
    QByteArray prepare(const net::TClientData& rec, const TVornClient* client,
                       bool multicast) const;
    int sendBytes(const QString& ip, const QByteArray& bytes);

    const platform::Clock& clock_;
    const platform::HomeFolder home_;
    const bool FDebug;
    ServerHooks hooks_;
    sessions::SessionStore* sessionStore_ = nullptr;
    sessions::ChangeMarks marks_;
    settings::ServerSettings settings_;
    net::TCafeKey key_;
    net::TMacAdStr serverMac_;
    QString FClientStyle;
    net::TCurrencyInfo currency_;

    std::unique_ptr<Owner> owner_;
    sessions::TVornClients FVornClients;
    net::TKelUdp Fudp;
    net::AdapterList FMacList;
    QString FLocalIP;
    std::function<net::HostNetwork()> network_;

    bool FActive = false;
    QTimer serviceTimer_;
    sessions::ClientTimer FTimer{FlushIntervalMs};

    platform::TDateTime FStartTime = 0;
    quint32 FUDPSent = 0;
    quint32 FUDPRecv = 0;
    quint32 FTCPSent = 0;
    quint32 FTCPRecv = 0;
    net::TCafeCommand FLastSent = net::cmLoginRequest;
    net::TCafeCommand FLastGet = net::cmLoginRequest;
    QString FLastClientSnd;
    QString FLastClientGet;

    quint64 badKeyCount_ = 0;
    WrongKeySenders wrongKeySenders_;
    std::optional<net::TCafeKey> pendingKey_;
    QSet<QString> pendingKeyLearned_;
    // Hosts that have been told the shutdown state since they last came up.
    QSet<QString> shutdownStateSent_;
    // The command a client sent before the one being handled (the logout-request guard).
    net::TCafeCommand previousCommand_ = net::cmLoginRequest;
};

} // namespace lanora::server
