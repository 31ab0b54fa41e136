/*
 * Puts the "sync" control commands into the table. Each is a function that reads the request's
 * arguments, acts on the runtime's SyncDesk and answers with a JSON object. The folder commands
 * change the definitions and answer with the whole folder list. The run commands go through
 * `withLog`, which refuses while synchronisation is disabled and collects the log lines the step
 * writes. Host arguments are checked against the client list before anything is started or
 * stopped.
 */
#include "desk/sync_commands.h"

#include "desk/control_commands.h"
#include "desk/server_runtime.h"
#include "desk/sync_desk.h"
#include "server/vorn_class.h"
#include "sync/sync_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace lanora::desk {

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Each folder lists the shortcuts linked to its key (`sum`). "exists" is checked on disk at every
// call.
QJsonObject folders(ServerRuntime& rt, const ControlRequest&) {
    const SyncDesk& desk = rt.syncDesk();
    QJsonArray out;
    for (const net::TSyncDir& folder : desk.definitions().folders()) {
        QJsonArray shortcuts;
        for (const sync::SyncShortcut& s : desk.definitions().shortcutsOf(folder.sum))
            shortcuts.append(QJsonObject{{key("name"), s.name}, {key("path"), s.relativePath}});
        out.append(QJsonObject{
            {key("folder"), sync::folderName(folder.localDir)},
            {key("local"), folder.localDir},
            {key("remote"), folder.remoteDir},
            {key("key"), folder.sum},
            {key("exists"), QFileInfo(folder.localDir).isDir()},
            {key("shortcuts"), shortcuts},
        });
    }
    return {{key("folders"), out}};
}

// Relative paths are refused. `cleanPath` then normalises the path (for example,
// "/srv/games/../apps/" becomes "/srv/apps") before the local separators are applied.
QString absoluteFolder(const ControlRequest& r, int index) {
    const QString& dir = r.arg(index);
    if (!QDir::isAbsolutePath(dir))
        throw ControlError(QStringLiteral("%1 is no absolute path").arg(dir));
    return sync::withLocalSeparator(QDir::cleanPath(dir));
}

QJsonObject addFolder(ServerRuntime& rt, const ControlRequest& r) {
    sync::SyncFolderDraft draft;
    draft.local = absoluteFolder(r, 0);
    // Without a second argument, the PC-side folder is "C:\" followed by the folder's name and a
    // closing backslash.
    draft.remote = r.args().size() > 1
                       ? r.arg(1)
                       : QStringLiteral("C:\\%1\\").arg(sync::folderName(draft.local));
    // The desk returns an empty string when the folder was accepted and saved, and the reason
    // otherwise.
    const QString refused = rt.syncDesk().addFolder(draft);
    if (!refused.isEmpty())
        throw ControlError(refused);
    return folders(rt, r);
}

QJsonObject removeFolder(ServerRuntime& rt, const ControlRequest& r) {
    const QString local = absoluteFolder(r, 0);
    // The cleaned path must equal a stored local folder exactly. The first match is deleted by its
    // key, and a path that differs only in separators or letter case is not found.
    for (const net::TSyncDir& folder : rt.syncDesk().definitions().folders()) {
        if (folder.localDir == local) {
            rt.syncDesk().deleteFolders({folder.sum});
            return folders(rt, r);
        }
    }
    throw ControlError(QStringLiteral("%1 is no synchronised folder").arg(local));
}

// `bytesToGo` is clamped at zero, so a row whose counters were reset (size and sent both 0), or
// whose sent count passed its size, shows 0. Size 1000 with 400 sent gives 600.
QJsonObject status(ServerRuntime& rt) {
    const SyncDesk& desk = rt.syncDesk();
    QJsonArray pcs;
    for (const SyncRow& row : desk.rows()) {
        pcs.append(QJsonObject{
            {key("host"), row.host},
            {key("info"), row.info},
            {key("status"), row.status},
            {key("started"), row.started},
            {key("estimated"), row.estimated},
            {key("wanted"), row.wanted},
            {key("bytesToGo"), std::max<qint64>(0, row.size - row.sent)},
        });
    }
    return {
        {key("enabled"), desk.enabled()}, {key("building"), desk.building()}, {key("pcs"), pcs}};
}

// Runs `step` on the desk and answers with the state after it and the log lines it wrote,
// oldest first, so that a refusal of the run ("There are no selected clients...") reaches the
// caller.
template <typename F> QJsonObject withLog(ServerRuntime& rt, F step) {
    SyncDesk& desk = rt.syncDesk();
    if (!desk.enabled())
        throw ControlError(QStringLiteral("synchronisation is disabled (setting Sync_Enabled)"));
    QJsonArray said;
    // Only the newest log line is taken on each `logChanged`, because the desk's log is newest
    // first; appending them here gives oldest first. An empty log is skipped, since
    // enabling/disabling and a switched-off log both signal with no lines.
    const QMetaObject::Connection listening =
        QObject::connect(&desk, &SyncDesk::logChanged, &desk, [&] {
            if (!desk.log().isEmpty())
                said.append(desk.log().first());
        });
    // The step runs synchronously. Lines written later, for example when the background list is
    // ready, are not in this answer.
    step(desk);
    // The lambda captures locals by reference, so it is disconnected before they go out of scope.
    QObject::disconnect(listening);
    QJsonObject answer = status(rt);
    answer.insert(key("log"), said);
    return answer;
}

// One unknown host refuses the whole command, so nothing is started or stopped for the others.
QStringList knownHosts(ServerRuntime& rt, const QStringList& hosts) {
    for (const QString& host : hosts)
        if (!rt.hub().VornClients().GetFromHost(host))
            throw ControlError(QStringLiteral("no PC %1 in the list").arg(host));
    return hosts;
}

QJsonObject analyze(ServerRuntime& rt, const ControlRequest&) {
    // A check run (`check` true, not scheduled) over all rows rebuilt from the client list.
    return withLog(rt, [](SyncDesk& desk) { desk.StartSync(true, false, false); });
}

// Without hosts, a full run over every PC. With hosts, `syncHosts` makes them the selection and
// runs for them only.
QJsonObject syncNow(ServerRuntime& rt, const ControlRequest& r) {
    const QStringList hosts = knownHosts(rt, r.args());
    return withLog(rt, [&hosts](SyncDesk& desk) {
        if (hosts.isEmpty())
            desk.StartSync(false, false, false);
        else
            desk.syncHosts(hosts, false);
    });
}

// At most one host is accepted; without one, every row's PC is told to stop.
QJsonObject syncStop(ServerRuntime& rt, const ControlRequest& r) {
    const QStringList hosts = knownHosts(rt, r.args());
    if (hosts.isEmpty())
        rt.syncDesk().StopSync(false);
    else
        rt.syncDesk().stopHost(hosts.first());
    return status(rt);
}

} // namespace

// `bind` wraps each step in a closure that holds the runtime's address, so the runtime must
// outlive the table.
void addSyncCommands(ControlCommands& table, ServerRuntime& runtime) {
    using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);
    ServerRuntime* rt = &runtime;
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    // Telling the PCs to check or fetch is remote management; the folders are options.
    const auto remoteRight = operators::Right::RemoteManagement;
    table.add({key("sync folders"), {}, 0, 0, {}, bind(&folders)});
    table.add(
        {key("sync add"), key("DIR [REMOTE]"), 1, 2, {}, bind(&addFolder), std::nullopt, true});
    table.add({key("sync remove"), key("DIR"), 1, 1, {}, bind(&removeFolder), std::nullopt, true});
    table.add({key("sync analyze"), {}, 0, 0, {}, bind(&analyze), remoteRight});
    table.add({key("sync now"), key("[HOST...]"), 0, -1, {}, bind(&syncNow), remoteRight});
    table.add({key("sync stop"), key("[HOST]"), 0, 1, {}, bind(&syncStop), remoteRight});
    // Status takes no request, so it gets its own lambda instead of going through `bind`.
    table.add(
        {key("sync status"), {}, 0, 0, {}, [rt](const ControlRequest&) { return status(*rt); }});
}

} // namespace lanora::desk
