#pragma once

#include "db/database.h"
#include "desk/client_events.h"
#include "desk/journal.h"
#include "desk/key_change.h"
#include "desk/shutdown_countdown.h"
#include "desk/system_log.h"
#include "lang/localisation.h"
#include "operators/cashier_store.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "server/remote_control.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"
#include "sessions/discounts.h"
#include "sessions/pricing.h"
#include "sessions/session_store.h"
#include "sessions/tariffs.h"
#include "settings/settings_store.h"
#include "timers/orvel_timers.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace lanora::printing {
class Spooler;
}

namespace lanora::desk {

class BannerDesk;
class CafeDesk;
class DatabaseWatch;
class RestrictionDesk;
class PrintDesk;
class SyncDesk;

// What a start of the server is asked to do: the command line of either program.
struct RuntimeOptions {
    QString home;                   // --home; empty: the default home folder
    bool debug = false;             // -DUMP as the first argument
    QStringList settingAssignments; // --set NAME=VALUE, applied before the settings load
    // The print server print monitoring speaks to; none: the system's.
    std::function<std::unique_ptr<printing::Spooler>()> printSpooler;
};

// The whole running server without its window: home folder, registry, settings, database and
// the hub, started and shut down in the one order both the window and the headless program use.
class ServerRuntime {
public:
    explicit ServerRuntime(RuntimeOptions options, const platform::Clock& clock = systemClock());
    ~ServerRuntime();

    // Prepares everything up to a started hub. False with error() set when the home folder,
    // the registry, a setting, the database or the UDP port is not usable.
    bool start();
    // The one shutdown path: settings saved, the server stopped. Safe to call twice.
    void shutdown();

    const QString& error() const { return error_; }
    // What went wrong at start without stopping it, as written to "DataError.log".
    const QStringList& startProblems() const { return startProblems_; }
    const platform::Clock& clock() const { return clock_; }
    const platform::HomeFolder& home() const { return home_; }
    platform::Registry& registry() { return *registry_; }
    settings::SettingsStore& settingsStore() { return *settings_; }
    lang::Localisation& localisation() { return *localisation_; }
    db::Database& database() { return *database_; }
    // Whether the database server answers, tried again while it does not; the automatic
    // bookings that wait for it.
    DatabaseWatch& databaseWatch() { return *databaseWatch_; }
    // This server's branch as its rows name it: the Branch setting, else the host name.
    QString branch() const;
    server::TVornClass& hub() { return *hub_; }
    server::TcpChannel& tcp() { return *tcp_; }
    // The commands that control the PCs; there once the hub is.
    server::RemoteControl& remote() { return *remote_; }
    // "Shutdown Clients by Time", shared by the window and the control channel.
    ShutdownCountdown& shutdownCountdown() { return *countdown_; }
    // The client program's administrator account and the key change, for the window and the
    // control channel alike.
    KeyChange& keyChange() { return *keyChange_; }
    sessions::Tariffs& tariffs() { return *tariffs_; }
    sessions::SessionStore& sessionStore() { return *sessionStore_; }
    sessions::DiscountTables& discounts() { return *discounts_; }
    operators::CashierStore& cashiers() { return *cashiers_; }
    TransactionJournal& journal() { return *journal_; }
    // The standalone timers, restored from their file at start.
    timers::TOrvelTimers& timers() { return *timers_; }
    // The prepaid timers whose end passed while the server was off: ended at start, before
    // any window could show it, so the window shows them when it opens.
    const QList<timers::TOrvelTimer>& timersExpiredAtStart() const { return expiredAtStart_; }
    SystemLog& systemLog() { return *log_; }
    // The front desk's handlers of what the PCs start themselves; there once the hub is.
    ClientEvents& clientEvents() { return *events_; }
    // The menu, the orders the PCs send and the waiting queue; there once the hub is.
    CafeDesk& cafe() { return *cafe_; }
    // The banners the PCs show at their lock screens; there once the hub is.
    BannerDesk& bannerDesk() { return *banners_; }
    // Restriction sets, forbidden words and the web filter's rules; there once the hub is.
    RestrictionDesk& restrictionDesk() { return *restrictions_; }
    // Print monitoring and print charges; there once the hub is.
    PrintDesk& printDesk() { return *print_; }
    // File synchronisation to the PCs; there once the TCP channel is.
    SyncDesk& syncDesk() { return *sync_; }
    // The operator the server works for: every journal row and log entry carries the name.
    const QString& operatorName() const { return operator_; }
    void setOperatorName(const QString& name) { operator_ = name; }
    // The currency the program shows and the PCs are told: the system's, with the symbol and
    // its position the operator chose in the view settings. Again after every change.
    void applyCurrency();
    // What pricing reads now: the current settings, tables and tariffs.
    sessions::PricingContext pricingContext() const;

    // The interval at which the front desk pings every PC while the server runs.
    static constexpr int PingIntervalMs = 3000;

private:
    static const platform::Clock& systemClock();
    bool fail(const QString& message);
    void bindSettingsHooks();
    void bindHubHooks();
    void bindClientEvents();
    void startTimers();
    void loadSyncLists();
    void backupDatabase();

    RuntimeOptions options_;
    const platform::Clock& clock_;
    platform::HomeFolder home_;
    std::unique_ptr<platform::Registry> registry_;
    std::unique_ptr<lang::Localisation> localisation_;
    std::unique_ptr<settings::SettingsStore> settings_;
    std::unique_ptr<db::Database> database_;
    std::unique_ptr<DatabaseWatch> databaseWatch_; // after the database: it listens to it
    std::unique_ptr<sessions::Tariffs> tariffs_;
    std::unique_ptr<sessions::DiscountTables> discounts_;
    std::unique_ptr<operators::CashierStore> cashiers_;
    std::unique_ptr<TransactionJournal> journal_;
    std::unique_ptr<SystemLog> log_;
    std::unique_ptr<timers::TOrvelTimers> timers_;
    QList<timers::TOrvelTimer> expiredAtStart_;
    std::unique_ptr<sessions::SessionStore> sessionStore_;
    std::unique_ptr<server::TVornClass> hub_;
    std::unique_ptr<server::TcpChannel> tcp_; // after the hub: it goes first
    std::unique_ptr<server::RemoteControl> remote_;
    std::unique_ptr<ShutdownCountdown> countdown_;
    std::unique_ptr<KeyChange> keyChange_;
    std::unique_ptr<ClientEvents> events_; // after the hub: it listens to the hub
    std::unique_ptr<CafeDesk> cafe_;       // after the TCP channel: it listens to it
    std::unique_ptr<BannerDesk> banners_;  // after the TCP channel: it serves through it
    // After the TCP channel: it offers the rule files on it.
    std::unique_ptr<RestrictionDesk> restrictions_;
    std::unique_ptr<PrintDesk> print_;
    std::unique_ptr<SyncDesk> sync_; // after the TCP channel: it listens to it
    net::TCurrencyInfo systemCurrency_;
    QString operator_;
    QTimer pingTimer_;
    QString error_;
    QStringList startProblems_;
    bool running_ = false;
};

} // namespace lanora::desk
