/*
 * Runs file synchronisation from the desk. It holds the folder definitions and the chosen
 * computers, one SyncRow per taking-part PC, and a bounded, newest-first log. A run goes from
 * `StartSync`, through the builder that makes the list in the background, to `SyncListReady`,
 * which tells each allowed PC to sync. The channel's `onSync` and `onSyncStatus` then update the
 * rows. `bind` must be called with the channel before a list can be built. The `lastNews_` times
 * let `clearStuck` free PCs that stopped reporting.
 */
#include "desk/sync_desk.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/paths.h"
#include "platform/version.h"
#include "server/remote_control.h"
#include "server/tcp_channel.h"
#include "sessions/vorn_client.h"
#include "sync/sync_folders.h"
#include "sync/sync_policy.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace lanora::desk {

using lang::tx;
using sessions::TVornClient;

namespace {

// An English locale keeps the decimal point as "." whatever the system's locale; 1572864 bytes
// reads "1.50 MB".
QString megabytes(qint64 bytes) {
    QLocale english(QLocale::English);
    return english.toString(double(bytes) / 1024.0 / 1024.0, 'f', 2) + QStringLiteral(" MB");
}

} // namespace

// The percentage is rounded up: size 1000 with 333 sent gives ceil(33.3) = 34%, and anything above
// 99% already reads 100. Equal counters or a size of 0 or less read 100%.
QString syncProgressText(qint64 size, qint64 sent) {
    qint64 percent = 100;
    if (sent != size && size > 0)
        percent = std::min<qint64>(100, qint64(std::ceil(100.0 * double(sent) / double(size))));
    return QStringLiteral("%1 / %2 - %3%")
        .arg(megabytes(size), megabytes(sent), QString::number(percent));
}

// Nothing sent yet says nothing about the speed: no estimate rather than a division by zero.
QString syncEstimateText(qint64 elapsedSeconds, qint64 size, qint64 sent) {
    if (sent <= 0)
        return {};
    // The total time is scaled from the rate so far. After 30 s with 250 of 1000 bytes sent, the
    // total is 120 s and 90 s remain. More sent than the size clamps to 0.
    const qint64 total = std::llround(double(elapsedSeconds) * double(size) / double(sent));
    return platform::secondsAsTime(std::max<qint64>(0, total - elapsedSeconds));
}

SyncDesk::SyncDesk(ServerRuntime& rt, QObject* parent) : QObject(parent), rt_(rt) {
    // `enabled_` starts from the setting; `SetSyncEnabled` keeps the two in step afterwards.
    enabled_ = rt_.settingsStore().view().Sync_Enabled;
    // A timeout starts a scheduled full run (no check, all rows). The timer is armed only from
    // `bind` on, through `ArmSyncTimer`.
    connect(&schedule_, &QTimer::timeout, this, [this] { StartSync(false, true, false); });
    // `clearStuck` runs every minute once `bind` starts this timer.
    stuckTimer_.setInterval(60000);
    connect(&stuckTimer_, &QTimer::timeout, this, &SyncDesk::clearStuck);
}

// The channel outlives the desk and may still finish a worker while it closes.
SyncDesk::~SyncDesk() {
    if (tcp_) {
        // The providers set in `bind` capture this desk, so they are replaced with lambdas that do
        // nothing.
        tcp_->providers().syncClient = [](TVornClient&, bool) {};
        tcp_->providers().recomputeSyncing = [] {};
    }
}

void SyncDesk::bind(server::TcpChannel& tcp) {
    tcp_ = &tcp;
    builder_ = std::make_unique<sync::SyncListBuilder>(tcp.syncList());
    connect(builder_.get(), &sync::SyncListBuilder::ready, this,
            [this](const sync::SyncListSummary& summary, bool selectedOnly, bool check) {
                SyncListReady(summary, selectedOnly, check);
            });
    connect(&tcp, &server::TcpChannel::onSync, this, &SyncDesk::onSync);
    connect(&tcp, &server::TcpChannel::onSyncStatus, this, &SyncDesk::onSyncStatus);
    // The channel asks the desk to sync a PC through this provider. Recording the contact first
    // starts that PC's stuck clock.
    tcp.providers().syncClient = [this](TVornClient& client, bool check) {
        heardFrom(client.Host());
        rt_.remote().SyncClient(client, check);
    };
    tcp.providers().recomputeSyncing = [this] { recomputeSyncing(); };
    ArmSyncTimer();
    stuckTimer_.start();
}

// ---- the lists ---------------------------------------------------------------------------

bool SyncDesk::LoadSyncLists(QString* error) {
    const platform::HomeFolder& home = rt_.home();
    // The computer selection reports no error; only a failing definitions file makes the result
    // false. `foldersChanged` is emitted either way.
    computers_ = sync::loadSyncComputers(home.file(platform::files::SyncSelection));
    const bool ok = definitions_.load(home.file(platform::files::SyncList), error);
    Q_EMIT foldersChanged();
    return ok;
}

bool SyncDesk::SaveSyncLists(QString* error) {
    const platform::HomeFolder& home = rt_.home();
    // `&&` stops at a failing definitions file, so the selection file is then not written.
    const bool ok =
        definitions_.save(home.file(platform::files::SyncList), error) &&
        sync::saveSyncComputers(home.file(platform::files::SyncSelection), computers_, error);
    Q_EMIT foldersChanged();
    return ok;
}

// Adding a folder that is already defined adds its shortcuts again: shortcut definitions are
// never refused.
QString SyncDesk::addFolder(const sync::SyncFolderDraft& draft) {
    // `folderRefusal` returns an empty string for an acceptable pair of folders.
    const QString why = sync::folderRefusal(draft.local, draft.remote, rt_.home().root());
    if (!why.isEmpty())
        return why;
    const net::TSyncDir folder = sync::SyncDefinitions::folderDefinition(draft);
    definitions_.AddSyncEntry(folder);
    if (draft.createShortcut)
        for (const sync::SyncShortcut& shortcut : draft.shortcuts)
            definitions_.AddSyncEntry(
                sync::SyncDefinitions::shortcutDefinition(folder.sum, shortcut));
    // Regrouping before saving keeps each shortcut behind its own folder in the file.
    groupShortcuts();
    QString error;
    return SaveSyncLists(&error) ? QString() : error;
}

// A refused new folder leaves the old one as it was; an accepted one replaces it, and when
// another definition already holds the new folder, that one stays and gains the shortcuts.
QString SyncDesk::editFolder(const QString& oldKey, const sync::SyncFolderDraft& draft) {
    // The refusal is checked before the old definition is deleted, so that `addFolder`'s identical
    // check cannot refuse after the deletion.
    if (definitions_.FindSyncFolder(oldKey) < 0)
        return tx("The folder is no longer defined.");
    const QString why = sync::folderRefusal(draft.local, draft.remote, rt_.home().root());
    if (!why.isEmpty())
        return why;
    definitions_.DeleteSyncFolder(oldKey);
    return addFolder(draft);
}

// Shortcuts added to a folder defined earlier are appended at the end; the file links a
// shortcut to the folder before it, so each folder's shortcuts are moved right behind it.
void SyncDesk::groupShortcuts() {
    // The list is rebuilt in folder order. Only shortcuts that `shortcutsOf` returns for some
    // folder are copied over.
    sync::SyncDefinitions grouped;
    for (const net::TSyncDir& folder : definitions_.folders()) {
        grouped.AddSyncEntry(folder);
        for (const sync::SyncShortcut& shortcut : definitions_.shortcutsOf(folder.sum))
            grouped.AddSyncEntry(sync::SyncDefinitions::shortcutDefinition(folder.sum, shortcut));
    }
    definitions_ = grouped;
}

void SyncDesk::deleteFolders(const QStringList& keys) {
    // Keys are deleted last to first, and the lists are saved once at the end; the save's result
    // is not returned.
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        definitions_.DeleteSyncFolder(*it);
    SaveSyncLists();
}

// Only the list in memory changes; the file is written by the next `SaveSyncLists`.
void SyncDesk::setSyncComputers(const QStringList& hosts) {
    computers_ = hosts;
}

bool SyncDesk::SyncAllowed(const QString& host) const {
    const TVornClient* client = rt_.hub().VornClients().GetFromHost(host);
    // An unknown host is judged with an empty version string.
    return sync::SyncAllowed(rt_.settingsStore().view().Sync_Enabled,
                             rt_.settingsStore().view().SyncOption, computers_, host,
                             client ? client->Version() : QString());
}

void SyncDesk::setSelectedHosts(const QStringList& hosts) {
    selected_ = hosts;
}

// ---- a run -------------------------------------------------------------------------------

// Every listed PC recent enough to take part and not unreachable, in the list's order.
void SyncDesk::rebuildRows() {
    // The rows start from scratch, so the progress shown for an earlier run is dropped.
    rows_.clear();
    const sessions::TVornClients& clients = rt_.hub().VornClients();
    for (int i = 0; i < clients.Count(); ++i) {
        const TVornClient* client = clients.GetItem(i);
        // PCs below the listed version and unreachable PCs get no row at all.
        if (platform::versionBelow(client->Version(), sync::SyncListedVersion) ||
            client->Status() == net::TClientState::csUnreachable)
            continue;
        SyncRow row;
        row.host = client->Host();
        rows_.append(row);
    }
}

SyncRow* SyncDesk::rowOf(const QString& host) {
    for (SyncRow& row : rows_)
        if (row.host == host)
            return &row;
    return nullptr;
}

void SyncDesk::StartSync(bool check, bool scheduled, bool selectedOnly) {
    // Re-arming the timer on every run makes the next scheduled run count from now.
    ArmSyncTimer();
    if (scheduled)
        AddSyncLog(tx("Running scheduled Sync."));
    // A manual request during a build is told the thread is busy; a scheduled one gives up
    // silently.
    if (building_) {
        if (!scheduled)
            AddSyncLog(tx("Sync thread is busy. Please try again later."));
        return;
    }
    // A selected-only run keeps the current rows, which `syncHosts` has completed with any missing
    // hosts.
    if (!selectedOnly)
        rebuildRows();
    Q_EMIT rowsChanged();
    if (rows_.isEmpty()) {
        if (!scheduled)
            AddSyncLog(tx("There are no Sync supported clients"));
        return;
    }
    if (definitions_.entries().isEmpty()) {
        if (!scheduled)
            AddSyncLog(tx("Sync list is empty"));
        return;
    }
    // `n` counts the PCs that will take part. It is raised for every candidate and lowered for
    // each refused one. With three rows, one already syncing and one too old, `n` ends at 1.
    int n = 0;
    for (SyncRow& row : rows_) {
        const TVornClient* client = rt_.hub().VornClients().GetFromHost(row.host);
        // PCs already in an exchange are skipped before the clearing below, so their rows keep
        // showing their progress.
        if (!client || (selectedOnly && !selected_.contains(row.host)) || client->Syncing())
            continue;
        ++n;
        if (platform::versionBelow(client->Version(), sync::SyncSupportedVersion)) {
            row.image = SyncImage::Refused;
            row.info = tx("Please update your client. This version is no longer supported.");
            AddSyncLog(row.info, row.host);
            --n;
        } else if (SyncAllowed(row.host)) {
            row.image = SyncImage::Busy;
            row.info = tx("Analyzing local files...");
        } else {
            row.image = SyncImage::Refused;
            row.info = tx("Sync is disabled for this client.");
            AddSyncLog(row.info, row.host);
            --n;
        }
        row.status.clear();
        row.started.clear();
        row.estimated.clear();
    }
    Q_EMIT rowsChanged();
    if (n == 0) {
        AddSyncLog(tx("There are no selected clients..."));
        return;
    }
    // `syncing_` is set before the build starts and taken back if the builder cannot start. Before
    // `bind` there is no builder, and the run reports busy.
    syncing_ = true;
    if (!scheduled)
        AddSyncLog(tx("Analyzing local files..."));
    building_ =
        builder_ && builder_->start(definitions_.entries(),
                                    rt_.settingsStore().view().Sync_Terminate, selectedOnly, check);
    if (!building_) {
        syncing_ = false;
        AddSyncLog(tx("Sync thread is busy. Please try again later."));
    }
}

// Known hosts without a row get one, and unknown hosts get none. The selection becomes exactly
// these hosts.
void SyncDesk::syncHosts(const QStringList& hosts, bool check) {
    for (const QString& host : hosts) {
        if (!rowOf(host) && rt_.hub().VornClients().GetFromHost(host)) {
            SyncRow row;
            row.host = host;
            rows_.append(row);
        }
    }
    selected_ = hosts;
    StartSync(check, false, true);
}

// The list was built in the background, so each PC's permission and state are checked again here.
void SyncDesk::SyncListReady(const sync::SyncListSummary& summary, bool selectedOnly, bool check) {
    building_ = false;
    logSummary(summary);
    // An empty list ends the run: the rows it reaches go back to Idle and `syncing_` is cleared.
    const bool something = summary.bytes > 0;
    if (something) {
        AddSyncLog(tx("Sync stream created. Analyzing clients..."));
    } else {
        AddSyncLog(tx("Sync list is empty"));
        syncing_ = false;
    }
    for (SyncRow& row : rows_) {
        if (!SyncAllowed(row.host))
            continue;
        TVornClient* client = rt_.hub().VornClients().GetFromHost(row.host);
        if (!client || (selectedOnly && !selected_.contains(row.host)) || client->Syncing())
            continue;
        if (something) {
            row.image = SyncImage::Busy;
            // Marking the PC as syncing and recording its start time happen after the request goes
            // out. The start time feeds the estimate in `onSyncStatus`.
            rt_.remote().SyncClient(*client, check);
            client->setSyncing(true);
            client->setSyncStart(rt_.clock().now());
            heardFrom(row.host);
            row.info = tx("Analyzing changes...");
            AddSyncLog(row.info, row.host);
            row.started = platform::timeToStr(client->SyncStart());
            // Progress starts from zero for the new exchange.
            row.wanted = row.size = row.sent = 0;
        } else {
            row.image = SyncImage::Idle;
            row.info.clear();
            row.status.clear();
            row.started.clear();
            row.estimated.clear();
        }
    }
    Q_EMIT rowsChanged();
    Q_EMIT listReady(summary);
}

// What the walk left out reaches the operator: the first lines by name, the rest counted.
void SyncDesk::logSummary(const sync::SyncListSummary& summary) {
    // With 10 names in `skipped`, a limit of at least 10 and a `skippedCount` of 40, ten names are
    // logged, then "30 more entries were left out".
    const qsizetype named = std::min<qsizetype>(summary.skipped.size(), SkippedLogLines);
    for (qsizetype i = 0; i < named; ++i)
        AddSyncLog(tx("Left out of the list: %1").arg(summary.skipped.at(i)));
    if (summary.skippedCount > named)
        AddSyncLog(tx("%1 more entries were left out").arg(summary.skippedCount - named));
    if (!summary.error.isEmpty())
        AddSyncLog(tx("The list is incomplete: %1").arg(summary.error));
}

void SyncDesk::StopSync(bool selectedOnly) {
    // Before `bind` there is no channel, and nothing is sent.
    if (!tcp_)
        return;
    for (const SyncRow& row : rows_) {
        const TVornClient* client = rt_.hub().VornClients().GetFromHost(row.host);
        // Without selection, every row's PC is told to stop; with it, only the selected ones.
        if (client && (!selectedOnly || selected_.contains(row.host)))
            tcp_->stopSync(*client);
    }
}

// False only for an unknown host. Without a channel it still returns true, though nothing is sent.
bool SyncDesk::stopHost(const QString& host) {
    const TVornClient* client = rt_.hub().VornClients().GetFromHost(host);
    if (!client)
        return false;
    if (tcp_)
        tcp_->stopSync(*client);
    return true;
}

// ---- what the PCs report -----------------------------------------------------------------

void SyncDesk::onSync(TVornClient* client, qint64 /*value*/, qint64 length) {
    // The analysis is over, so the PC leaves the stuck watch; the value reported is not used.
    lastNews_.remove(client->Host());
    SyncRow* row = rowOf(client->Host());
    if (!row)
        return;
    if (client->NeedSync()) {
        row->image = SyncImage::Needed;
        row->info = tx("Sync needed...");
    } else {
        row->image = SyncImage::Synced;
        row->info = tx("Files are synced...");
    }
    AddSyncLog(row->info, row->host);
    row->status.clear();
    row->started.clear();
    row->estimated.clear();
    // The length counts records: a length of three times `RecordSize` means 3 entries wanted.
    row->wanted = length / net::TSyncDir::RecordSize;
    row->size = row->sent = 0;
    Q_EMIT rowsChanged();
}

void SyncDesk::onSyncStatus(TVornClient* client, qint64 size, qint64 sent) {
    // -3 and -4 end the exchange with a refusal, so the PC leaves the stuck watch. Every other
    // report counts as a sign of life.
    if (sent == -3 || sent == -4)
        lastNews_.remove(client->Host());
    else
        heardFrom(client->Host());
    SyncRow* row = rowOf(client->Host());
    if (!row)
        return;
    // Negative values of `sent` mark phases; any other value is a byte count for the progress
    // text.
    switch (sent) {
    case -1:
        row->info = tx("Syncing files...");
        AddSyncLog(row->info, row->host);
        break;
    case -2:
        row->info = tx("Completing...");
        AddSyncLog(row->info, row->host);
        break;
    case -3:
        row->info = tx("An invalid Client/Server key was provided by the client");
        AddSyncLog(row->info, row->host);
        row->image = SyncImage::Refused;
        break;
    case -4:
        row->info = tx("Please update your client. This version is no longer supported.");
        AddSyncLog(row->info, row->host);
        row->image = SyncImage::Refused;
        break;
    default: {
        row->size = size;
        row->sent = sent;
        row->status = syncProgressText(size, sent);
        // The elapsed time runs from the start recorded in `SyncListReady`.
        const qint64 elapsed = platform::secondsBetween(client->SyncStart(), rt_.clock().now());
        row->estimated = syncEstimateText(elapsed, size, sent);
        break;
    }
    }
    Q_EMIT rowsChanged();
}

void SyncDesk::heardFrom(const QString& host) {
    lastNews_.insert(host, rt_.clock().now());
}

// A PC switched off in the middle of an exchange never reports its end; without this it
// would be skipped by every later run.
void SyncDesk::clearStuck() {
    const platform::TDateTime now = rt_.clock().now();
    bool changed = false;
    for (auto it = lastNews_.begin(); it != lastNews_.end();) {
        // Entries younger than `StuckMinutes` are kept.
        if (now - it.value() < StuckMinutes * platform::OneMinute) {
            ++it;
            continue;
        }
        const QString host = it.key();
        // `erase` returns the next entry, so the loop does not advance again.
        it = lastNews_.erase(it);
        TVornClient* client = rt_.hub().VornClients().GetFromHost(host);
        // A PC that is gone or no longer in an exchange is just dropped from the watch.
        if (!client || !client->Syncing())
            continue;
        client->setSyncing(false);
        changed = true;
        if (SyncRow* row = rowOf(host)) {
            row->image = SyncImage::Idle;
            row->info = tx("The client stopped answering.");
            row->status.clear();
            row->estimated.clear();
            AddSyncLog(row->info, host);
        }
    }
    if (changed) {
        recomputeSyncing();
        Q_EMIT rowsChanged();
    }
}

// The server synchronises while every listed PC is in an exchange.
void SyncDesk::recomputeSyncing() {
    const sessions::TVornClients& clients = rt_.hub().VornClients();
    // An empty client list counts as not synchronising. With three PCs of which two are syncing,
    // the result is false.
    bool all = clients.Count() > 0;
    for (int i = 0; all && i < clients.Count(); ++i)
        all = clients.GetItem(i)->Syncing();
    syncing_ = all;
}

// ---- settings, schedule and log ----------------------------------------------------------

void SyncDesk::ArmSyncTimer() {
    settings::ViewSettings& view = rt_.settingsStore().view();
    schedule_.stop();
    // An interval below one minute is raised to 1 and written back to the settings.
    if (view.Sync_Sch_Int < 1)
        view.Sync_Sch_Int = 1;
    const qint64 ms = qint64(view.Sync_Sch_Int) * 60000;
    // Clamped to the largest int, about 35791 minutes, so that the timer's interval cannot
    // overflow.
    schedule_.setInterval(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
    if (view.Sync_Sch)
        schedule_.start();
    // 0 means no schedule; `followSettings` compares against this value to tell whether to re-arm.
    scheduledEvery_ = view.Sync_Sch ? view.Sync_Sch_Int : 0;
}

void SyncDesk::SetSyncEnabled(bool value) {
    // An unchanged value does nothing. A real change clears the rows and the log and announces all
    // three.
    if (value == enabled_)
        return;
    enabled_ = value;
    settings::SettingsStore& store = rt_.settingsStore();
    // Saving only on a difference avoids a write when the call comes from `followSettings`, whose
    // setting already matches.
    if (store.view().Sync_Enabled != value) {
        store.view().Sync_Enabled = value;
        store.SaveViewSettings();
    }
    rows_.clear();
    log_.clear();
    Q_EMIT enabledChanged(value);
    Q_EMIT rowsChanged();
    Q_EMIT logChanged();
}

void SyncDesk::followSettings() {
    const settings::ViewSettings& view = rt_.settingsStore().view();
    SetSyncEnabled(view.Sync_Enabled);
    // Only the effective interval is compared: a schedule switched off counts as 0 whatever its
    // interval.
    if ((view.Sync_Sch ? view.Sync_Sch_Int : 0) != scheduledEvery_)
        ArmSyncTimer();
    if (!view.Sync_ShowLog && !log_.isEmpty()) {
        log_.clear();
        Q_EMIT logChanged();
    }
}

// Newest first and bounded: a café that synchronises all day keeps the latest lines.
void SyncDesk::AddSyncLog(const QString& text, const QString& host) {
    const settings::ViewSettings& view = rt_.settingsStore().view();
    // With the log switched off, every line clears the log, but `logChanged` is still emitted.
    if (!view.Sync_ShowLog) {
        log_.clear();
    } else {
        // Each line reads "time|host|text"; the host is empty for lines about the whole run.
        log_.prepend(
            QStringLiteral("%1|%2|%3").arg(platform::timeToStr(rt_.clock().now()), host, text));
        // A size below 1 still keeps one line, the newest.
        const int bound = std::max(1, view.Sync_LogSize);
        if (log_.size() > bound)
            log_.resize(bound);
    }
    Q_EMIT logChanged();
}

} // namespace lanora::desk
