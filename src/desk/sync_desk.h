#pragma once

#include "platform/clock.h"
#include "sync/sync_definitions.h"
#include "sync/sync_list_builder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace lanora::server {
class TcpChannel;
}
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;

// The picture a PC's row shows on the Sync page.
enum class SyncImage : int { Idle = 0, Synced = 1, Busy = 3, Needed = 4, Refused = 6 };

// One PC on the Sync page.
struct SyncRow {
    QString host;
    QString info;      // "Analyzing changes...", "Files are synced...", ...
    QString status;    // progress: "2.00 MB / 1.00 MB - 50%" (to send, sent)
    QString started;   // time text of the exchange's start
    QString estimated; // "hh:nn:ss" left
    SyncImage image = SyncImage::Idle;
    // For "sync status": entries the PC's last check asked for, and the run's bytes.
    qint64 wanted = 0;
    qint64 size = 0;
    qint64 sent = 0;
};

// The "Status" and "Estimated" texts of a progress report: `size` bytes to send in the run,
// `sent` so far, `elapsed` seconds since the exchange started. Nothing sent yet: no estimate.
QString syncProgressText(qint64 size, qint64 sent);
QString syncEstimateText(qint64 elapsedSeconds, qint64 size, qint64 sent);

// The front desk's side of file synchronisation: the folders mirrored to the PCs and the
// computers that take part, the list built from them, the PCs told to check or fetch it, their
// progress and the log. The window's Sync page and the control channel both work through it.
class SyncDesk : public QObject {
    Q_OBJECT
public:
    // An exchange that sent no news for this long is over: its PC may be asked again.
    static constexpr int StuckMinutes = 10;

    explicit SyncDesk(ServerRuntime& rt, QObject* parent = nullptr);
    ~SyncDesk() override;

    // Answers the channel's synchronisation events and lets it ask a PC for a check after a
    // run; arms the schedule from the settings.
    void bind(server::TcpChannel& tcp);

    // LoadSyncLists / SaveSyncLists: "Data/synclist.dat" and "Data/synsel.dat". False with the
    // reason when a file cannot be read or written; a missing file is an empty list.
    bool LoadSyncLists(QString* error = nullptr);
    bool SaveSyncLists(QString* error = nullptr);

    const sync::SyncDefinitions& definitions() const { return definitions_; }
    // Adds a folder and its shortcuts, or replaces the folder with `oldKey` by `draft`; the
    // reason when the folder is refused (nothing changes then). A folder that is already
    // defined is not added again; its shortcuts are. Saves the lists.
    QString addFolder(const sync::SyncFolderDraft& draft);
    QString editFolder(const QString& oldKey, const sync::SyncFolderDraft& draft);
    // Removes the folders with these keys and their shortcuts; saves the lists.
    void deleteFolders(const QStringList& keys);

    const QStringList& SyncComputers() const { return computers_; }
    void setSyncComputers(const QStringList& hosts);
    bool SyncAllowed(const QString& host) const;

    // The rows the page's selection names (SyncSelectedHosts).
    void setSelectedHosts(const QStringList& hosts);
    const QStringList& selectedHosts() const { return selected_; }

    void StartSync(bool check, bool scheduled, bool selectedOnly);
    // Synchronises (or checks) the named PCs only; rows are made for PCs that have none yet.
    void syncHosts(const QStringList& hosts, bool check);
    void StopSync(bool selectedOnly);
    // Stops the transfer of one PC; false when the host is unknown.
    bool stopHost(const QString& host);

    // The schedule follows Sync_Sch and Sync_Sch_Int; again after every change of them.
    void ArmSyncTimer();
    // Minutes between scheduled runs as armed; 0 when none are scheduled.
    int scheduledEvery() const { return scheduledEvery_; }
    // Stores "Enable Sync"; a change empties the rows and the log.
    void SetSyncEnabled(bool value);
    bool enabled() const { return enabled_; }
    // A setting changed (by name or through the options): "Enable Sync" goes through
    // SetSyncEnabled, a changed schedule is armed again and a hidden log is emptied.
    void followSettings();

    void AddSyncLog(const QString& text, const QString& host = {});
    // Newest first, each "time|host|text"; at most Sync_LogSize lines.
    const QStringList& log() const { return log_; }
    const QList<SyncRow>& rows() const { return rows_; }
    bool building() const { return building_; }
    // The server's own flag: set from a run's start until its list proves empty, and while
    // every listed PC is in an exchange.
    bool syncing() const { return syncing_; }

    // Clears `Syncing` of every PC whose exchange sent no news for StuckMinutes. Runs every
    // minute once bound.
    void clearStuck();
    // Lines of a build's skipped entries that reach the log; the rest are counted in one line.
    static constexpr int SkippedLogLines = 20;

Q_SIGNALS:
    void rowsChanged();
    void logChanged();
    void foldersChanged();
    void enabledChanged(bool enabled);
    // A built list was handed to the PCs (SyncListReady ran).
    void listReady(const lanora::sync::SyncListSummary& summary);

private:
    void SyncListReady(const sync::SyncListSummary& summary, bool selectedOnly, bool check);
    void onSync(sessions::TVornClient* client, qint64 value, qint64 length);
    void onSyncStatus(sessions::TVornClient* client, qint64 size, qint64 sent);
    void rebuildRows();
    SyncRow* rowOf(const QString& host);
    void groupShortcuts();
    void logSummary(const sync::SyncListSummary& summary);
    void heardFrom(const QString& host);
    void recomputeSyncing();

    ServerRuntime& rt_;
    server::TcpChannel* tcp_ = nullptr;
    sync::SyncDefinitions definitions_;
    QStringList computers_;
    QStringList selected_;
    QStringList log_;
    QList<SyncRow> rows_;
    std::unique_ptr<sync::SyncListBuilder> builder_;
    QHash<QString, platform::TDateTime> lastNews_; // host -> time of its exchange's last event
    QTimer schedule_;
    QTimer stuckTimer_;
    bool syncing_ = false;
    bool building_ = false; // from StartSync handing over the list until SyncListReady
    bool enabled_ = true;   // "Enable Sync" as the desk applied it
    int scheduledEvery_ = 0;
};

} // namespace lanora::desk
