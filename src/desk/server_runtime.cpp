#include "desk/server_runtime.h"

#include "db/backup.h"
#include "db/db_error.h"
#include "db/dump.h"
#include "db/upgrade.h"
#include "desk/banner_desk.h"
#include "desk/cafeteria_desk.h"
#include "desk/database_watch.h"
#include "desk/error_log.h"
#include "desk/orders.h"
#include "desk/print_desk.h"
#include "desk/restriction_desk.h"
#include "desk/setting_assignments.h"
#include "desk/sync_desk.h"
#include "lang/translation_table.h"
#include "net/kel_udp.h"
#include "platform/datetime.h"
#include "platform/log_file.h"
#include "restrictions/policy_store.h"

#include <QFileInfo>
#include <QSysInfo>

namespace lanora::desk {

const platform::Clock& ServerRuntime::systemClock() {
    static const platform::SystemClock clock;
    return clock;
}

ServerRuntime::ServerRuntime(RuntimeOptions options, const platform::Clock& clock)
    : options_(std::move(options)), clock_(clock),
      home_(platform::HomeFolder::resolve(options_.home)) {
    pingTimer_.setInterval(PingIntervalMs);
    QObject::connect(&pingTimer_, &QTimer::timeout, [this] {
        if (hub_ && hub_->Active())
            hub_->PingRequest();
    });
}

ServerRuntime::~ServerRuntime() {
    shutdown();
}

QString ServerRuntime::branch() const {
    const QString chosen = settings_ ? settings_->server().Branch : QString();
    return chosen.isEmpty() ? QSysInfo::machineHostName() : chosen;
}

bool ServerRuntime::fail(const QString& message) {
    error_ = message;
    return false;
}

bool ServerRuntime::start() {
    if (!home_.ensureExists())
        return fail(QStringLiteral("Cannot create the home folder %1").arg(home_.root()));

    registry_ = std::make_unique<platform::Registry>(home_.file(platform::files::Registry));
    if (!registry_->isOpen())
        return fail(QStringLiteral("Cannot open the registry: %1").arg(registry_->lastError()));
    // A run-only list left by an earlier run could lock the operator out: none survives a start.
    restrictions::PolicyStore(*registry_).dropRunOnlyList();

    // The language comes first: every text after this point may be shown or logged.
    localisation_ = std::make_unique<lang::Localisation>(home_, lang::translationTable());
    localisation_->initialise(*registry_, settings::SettingsKey);

    settings_ = std::make_unique<settings::SettingsStore>(*registry_, home_, clock_);
    if (const auto refused =
            applySettingAssignments(options_.settingAssignments, *settings_, *localisation_))
        return fail(*refused);
    // The banner interval and the bad words are kept beside the settings and read first.
    settings_->LoadSteInterval();
    settings_->LoadBadList();
    settings_->LoadSettings();
    // Shutdown saves the view settings too, so they must be the stored ones, not defaults.
    settings_->LoadViewSettings();
    // A value stored with another type keeps its default: the server starts and says so.
    for (const settings::SettingsError& e : settings_->loadErrors()) {
        const QString block = settingErrorBlock(e.setting, e.message, clock_.now());
        platform::appendLogLine(home_.file(platform::files::DataErrorLog), block);
        startProblems_.append(block);
    }

    QString targetError;
    const std::optional<db::DatabaseTarget> target = db::parseDatabaseSetting(
        settings_->server().Database, home_.file(platform::files::Database),
        settings_->server().DatabasePasswordFile, &targetError);
    if (!target)
        return fail(QStringLiteral("Cannot open the database: %1").arg(targetError));
    database_ = std::make_unique<db::Database>(*target);
    try {
        database_->open();
    } catch (const db::DbError& e) {
        return fail(QStringLiteral("Cannot open the database: %1").arg(e.message));
    }
    const db::UpgradeResult upgrade = [this] {
        try {
            const db::Database::SchemaLock lock(*database_);
            return db::UpgradeDatabase(*database_, home_);
        } catch (const db::DbError& e) {
            db::UpgradeResult failed;
            failed.error = e.message;
            return failed;
        }
    }();
    if (!upgrade.ok())
        return fail(QStringLiteral("Database upgrade failed: %1").arg(upgrade.error));
    try {
        db::claimRowsWithoutBranch(*database_, branch());
    } catch (const db::DbError& e) {
        return fail(QStringLiteral("Database upgrade failed: %1").arg(e.message));
    }
    databaseWatch_ =
        std::make_unique<DatabaseWatch>(*database_, clock_, home_.file(platform::files::ErrorLog));
    databaseWatch_->start();

    cashiers_ = std::make_unique<operators::CashierStore>(*database_);
    cashiers_->EnsureAdmin();
    if (operator_.isEmpty()) {
        if (const auto admin = cashiers_->GetAdmin())
            operator_ = admin->Username();
    }
    log_ = std::make_unique<SystemLog>(
        *database_, clock_, [this] { return settings_->server().AutoLog; }, &SystemLog::sleepMs,
        branch());
    JournalHooks journalHooks;
    journalHooks.ClearReg = [this](const QString& host) { hub_->hooks().deleteSavedSession(host); };
    journal_ = std::make_unique<TransactionJournal>(
        *database_, clock_, [this] { return operator_; }, journalHooks, branch());

    const QString dataIni = home_.file(platform::files::DataIni);
    tariffs_ = std::make_unique<sessions::Tariffs>(*registry_, dataIni);
    tariffs_->LoadPrepaids();
    tariffs_->LoadPostpaids();
    tariffs_->LoadCustomPricing();
    discounts_ = std::make_unique<sessions::DiscountTables>(dataIni);
    startTimers();

    sessionStore_ = std::make_unique<sessions::SessionStore>(*registry_);
    hub_ = std::make_unique<server::TVornClass>(clock_, home_, options_.debug);
    hub_->setSessionStore(sessionStore_.get());
    hub_->setSettings(settings_->server());
    hub_->setClientStyle(settings_->view().ClientTheme);
    systemCurrency_ = hub_->Currency();
    applyCurrency();
    bindHubHooks();
    bindSettingsHooks();
    // The settings were read before the hooks existed: the monitor starts now.
    settings_->SetPrintMonitor(settings_->server().PrintMonitor);
    bindClientEvents();
    loadSyncLists();
    try {
        hub_->SetActive(true);
    } catch (const net::UdpError& e) {
        return fail(e.text());
    }
    if (!hub_->Active())
        return fail(QStringLiteral("The server could not start its TCP listener"));
    // The saved sessions are back on their PCs: a claim of this branch that none of them
    // holds was left by a server that stopped without ending it.
    events_->syncMemberClaims();
    pingTimer_.start();
    running_ = true;
    log_->Logyaz(QStringLiteral("Server Start"),
                 QStringLiteral("%1: %2").arg(QStringLiteral("Server Start"), operator_));
    return true;
}

// The backup at shutdown: today's day folder below the backup folder; the path of the file
// written is kept where the program records its last backup.
// A database on a server is dumped by the server's own tool instead.
void ServerRuntime::backupDatabase() {
    const QString dbFolder = QFileInfo(home_.file(platform::files::Database)).path();
    const db::BackupResult result =
        database_->engine() == db::Engine::Postgres
            ? db::dumpDatabase(database_->target(),
                               db::dumpDayFile(settings_->view().BackupFile,
                                               platform::toQDateTime(clock_.now()).date()),
                               clock_)
            : db::backupToDayFolder(dbFolder, settings_->view().BackupFile, clock_);
    if (result.ok())
        registry_->writeString(platform::RegRoot::LocalMachine, platform::ServerKey,
                               QStringLiteral("BackupFile"), result.file);
    else
        error_ = result.error;
}

void ServerRuntime::applyCurrency() {
    const settings::ViewSettings& view = settings_->view();
    net::TCurrencyInfo currency = systemCurrency_;
    if (!view.Currency.isEmpty())
        currency.Symbol = view.Currency.left(net::TCurrencyInfo::SymbolUnits - 1);
    if (view.CurrencyFormat >= 0 && view.CurrencyFormat <= 3)
        currency.Format = quint8(view.CurrencyFormat);
    hub_->setCurrency(currency);
}

sessions::PricingContext ServerRuntime::pricingContext() const {
    return {sessions::PriceSettings::from(hub_->settings()), *discounts_, *tariffs_, clock_};
}

void ServerRuntime::bindHubHooks() {
    server::ServerHooks& hooks = hub_->hooks();
    tcp_ = std::make_unique<server::TcpChannel>(*hub_, home_);
    hooks.startTcpListener = [this] { return tcp_->start(); };
    hooks.resetTcpListener = [this] { tcp_->reset(); };
    remote_ = std::make_unique<server::RemoteControl>(*hub_, *tcp_, clock_);
    countdown_ = std::make_unique<ShutdownCountdown>(*this);
    keyChange_ = std::make_unique<KeyChange>(*this);
    cafe_ = std::make_unique<CafeDesk>(*this);
    cafe_->bind(*tcp_, hooks);
    banners_ = std::make_unique<BannerDesk>(*this);
    banners_->bind(*tcp_, hooks);
    restrictions_ = std::make_unique<RestrictionDesk>(*this);
    print_ = std::make_unique<PrintDesk>(*this, options_.printSpooler);
    sync_ = std::make_unique<SyncDesk>(*this);
    sync_->bind(*tcp_);
    // What became of a file sent to a PC stays in the log, for the desk that sent it and for
    // a headless server alike.
    QObject::connect(hub_.get(), &server::TVornClass::onFileSent, hub_.get(),
                     [this](sessions::TVornClient* client, int result) {
                         const QString what =
                             lang::tx(result == 1 ? "File Sent" : "File Transfer Failed");
                         log_->Logyaz(what, QStringLiteral("%1: %2").arg(what, client->Host()));
                     });
    // A PC's capture is fetched only when this desk asked for it lately.
    hooks.startDownload = [this](sessions::TVornClient& client, int port, net::TThreadMode mode) {
        if (remote_->expects(client, mode))
            tcp_->startDownload(client, port, mode);
    };
    hooks.calcPrice = [this](sessions::TVornClient& client) {
        return sessions::CalcPrice(client, pricingContext());
    };
    hooks.restoreSessions = [this] { sessionStore_->restore(hub_->VornClients()); };
    hooks.saveSession = [this](sessions::TVornClient& client) { sessionStore_->CopyReg(client); };
    hooks.deleteSavedSession = [this](const QString& host) { sessionStore_->ClearReg(host); };
    hooks.postLogin = [](sessions::TVornClient& client) { client.Login(false); };
    hooks.relogin = [](sessions::TVornClient& client) { client.ReLogin(true); };
    hooks.logout = [](sessions::TVornClient& client) { client.Logout(false); };
    hooks.cafeteriaTotal = [this](const QString& hostOrUser) {
        return orderBook(*this).UnpaidTotal(hostOrUser);
    };
    // A PC asking to end a session whose last minute is used up gets it reset; either way
    // the session is kept for recovery.
    hooks.logoutRequestSession = [this](sessions::TVornClient& client,
                                        const net::TClientData& rec) {
        if (rec.Info.RemainTime == 0 && client.RemainMinutes() == 1)
            client.ResetSession(true);
        sessionStore_->CopyReg(client);
    };
}

// The timers go on where they were: restored from their file, an expired prepaid one is
// logged like one that ends while the server runs.
void ServerRuntime::startTimers() {
    timers_ =
        std::make_unique<timers::TOrvelTimers>(home_.file(platform::files::TimersIni), clock_);
    timers_->setRoundBy(settings_->server().RoundBy);
    QObject::connect(
        timers_.get(), &timers::TOrvelTimers::onExpired, timers_.get(),
        [this](const timers::TOrvelTimer& timer) {
            log_->Logyaz(QStringLiteral("Timer Expired"),
                         QStringLiteral("%1: %2").arg(lang::tx("Timer Expired"), timer.TimerName));
        });
    QObject::connect(timers_.get(), &timers::TOrvelTimers::onSaveFailed, timers_.get(),
                     [this](const QString& path) {
                         platform::appendLogLine(
                             home_.file(platform::files::ErrorLog),
                             errorBlock({QStringLiteral("Exception"),
                                         QStringLiteral("Cannot write %1").arg(path),
                                         QStringLiteral("TOrvelTimers"), QStringLiteral("Save")},
                                        clock_.now()));
                     });
    {
        const QMetaObject::Connection restoring = QObject::connect(
            timers_.get(), &timers::TOrvelTimers::onExpired, timers_.get(),
            [this](const timers::TOrvelTimer& timer) { expiredAtStart_.append(timer); });
        timers_->ReadTimers();
        QObject::disconnect(restoring);
    }
    timers_->startTicking();
}

// A list that cannot be read leaves the server without folders to mirror, not without a start.
void ServerRuntime::loadSyncLists() {
    QString error;
    if (sync_->LoadSyncLists(&error))
        return;
    const QString block = errorBlock({QStringLiteral("Exception"), error,
                                      QStringLiteral("SyncDesk"), QStringLiteral("LoadSyncLists")},
                                     clock_.now());
    platform::appendLogLine(home_.file(platform::files::ErrorLog), block);
    startProblems_.append(block);
}

// The events are connected before the hub starts, so the first datagram already finds them.
void ServerRuntime::bindClientEvents() {
    ClientEventsHooks hooks;
    restrictions_->bind(*tcp_, hub_->hooks(), hooks);
    hooks.book = [this](const QString& what, std::function<void()> booking) {
        databaseWatch_->book(what, std::move(booking));
    };
    events_ = std::make_unique<ClientEvents>(
        ClientEventsContext{*hub_, *database_, *journal_, *log_, *registry_, *sessionStore_,
                            *tariffs_, *settings_, home_, clock_, [this] { return operator_; },
                            branch()},
        std::move(hooks));
    events_->connect();
}

// A setting changed through the store reaches the hub at once; the hub keeps its own copy
// because it reads the values on every datagram.
void ServerRuntime::bindSettingsHooks() {
    settings::SettingsHooks hooks;
    hooks.activate = [this] {
        hub_->setSettings(settings_->server());
        timers_->setRoundBy(settings_->server().RoundBy);
        if (running_ && !hub_->Active())
            hub_->SetActive(true);
    };
    hooks.multicastChanged = [this](const QString& group) { hub_->SetMulticastIP(group); };
    hooks.adapterChanged = [this](const QString& mac) { hub_->SetMacAddress(mac); };
    hooks.hourPriceChanged = [this](double price) {
        sessions::SetRunningHourPrice(hub_->VornClients(), price);
    };
    hooks.gamePriceChanged = [this](double price) {
        sessions::SetRunningGamePrice(hub_->VornClients(), price);
    };
    hooks.changed = [this](const QString&) {
        hub_->setSettings(settings_->server());
        timers_->setRoundBy(settings_->server().RoundBy);
        sync_->followSettings();
    };
    hooks.clientStyleChanged = [this](const QString& theme) { hub_->setClientStyle(theme); };
    // The PCs learn a changed logout rule at once rather than at their next login.
    hooks.terminateChanged = [this] {
        hub_->setSettings(settings_->server());
        hub_->UpdateTerminate();
    };
    hooks.applied = [this] {
        hub_->PingRequest();
        banners_->followInterval();
        sync_->followSettings();
    };
    hooks.listedPcs = [this] { return hub_->VornClients().Count(); };
    hooks.printMonitor = [this](bool on, const QString& printer) {
        return print_->setMonitor(on, printer);
    };
    settings_->setHooks(std::move(hooks));
}

void ServerRuntime::shutdown() {
    if (!running_)
        return;
    running_ = false;
    pingTimer_.stop();
    databaseWatch_->stop();
    // A last try for the bookings that wait for the database; what still waits is logged.
    if (!databaseWatch_->waiting().isEmpty())
        databaseWatch_->tick();
    timers_->stopTicking();
    print_->serverStopping();
    log_->Logyaz(QStringLiteral("Server Shutdown"),
                 QStringLiteral("Server Shutdown") + QStringLiteral(": ") + operator_);
    settings_->SaveSettings();
    settings_->SaveViewSettings();
    tcp_->stopThreads(server::TcpChannel::StopWaitMs);
    banners_->stop(); // the service banner's hand-outs go to the table before it closes
    hub_->SetActive(false);
    if (settings_->view().AutoBackup)
        backupDatabase();
}

} // namespace lanora::desk
