/*
 * Connects the restriction set, the filter rule files and the forbidden-word check to the server.
 * bind must run once the channel and the hooks exist: it offers the rule files for download and
 * installs the bad-word check and the rule send as hooks that call back into this object, which
 * must outlive them. A set is written to the restrictions file before it is sent, and lastSent and
 * resendRestrictions read that file back.
 */
#include "desk/restriction_desk.h"

#include "desk/client_events.h"
#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"
#include "net/forbidden_words.h"
#include "net/restriction_files.h"
#include "server/server_hooks.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

#include <QFile>

namespace lanora::desk {

using sessions::TVornClient;

QStringList filterRuleFiles() {
    return {QStringLiteral("Data\\Rules\\rules.dat"), QStringLiteral("Data\\Rules\\pc.dat"),
            QStringLiteral("Data\\Rules\\hosts.dat"), QStringLiteral("Data\\Rules\\contents.dat"),
            QStringLiteral("Data\\Rules\\trusted.dat")};
}

RestrictionDesk::RestrictionDesk(ServerRuntime& rt, QObject* parent) : QObject(parent), rt_(rt) {}

void RestrictionDesk::bind(server::TcpChannel& tcp, server::ServerHooks& hooks,
                           ClientEventsHooks& events) {
    // Each file is offered under its relative name and served from the home folder.
    for (const QString& name : filterRuleFiles())
        tcp.offerFileAs(name, rt_.home().file(name));
    hooks.checkBadWords = [this](TVornClient& client, const net::TRunningApp& reported) {
        checkBadWords(client, reported);
    };
    events.sendFilterRules = [this](TVornClient& client) { sendRules(&client); };
}

server::RemoteResult RestrictionDesk::sendRestrictions(const net::TRestrictionRecord& set,
                                                       const TVornClient* pc) {
    // The file is written first, so a set that could not be stored is never sent and lastSent
    // always reads back what was sent.
    if (!net::writeRestrictionFile(rt_.home(), set))
        return server::RemoteResult::refused(
            lang::tx("The restriction file could not be written: %1")
                .arg(rt_.home().file(platform::files::Restrictions)));
    return rt_.remote().SendRestriction(pc, pc ? net::smSelected : net::smAll);
}

std::optional<net::TRestrictionRecord> RestrictionDesk::lastSent() const {
    QFile file(rt_.home().file(platform::files::Restrictions));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return net::TRestrictionRecord::decode(file.readAll());
}

server::RemoteResult RestrictionDesk::resendRestrictions(const TVornClient* pc) {
    if (!QFile::exists(rt_.home().file(platform::files::Restrictions)))
        return server::RemoteResult::refused(lang::tx("No restriction set has been sent yet."));
    return rt_.remote().SendRestriction(pc, pc ? net::smSelected : net::smAll);
}

server::RemoteResult RestrictionDesk::sendRules(const TVornClient* pc) {
    return rt_.remote().GetRules(pc);
}

// The hub's copy of the settings is the one its close request reads, so the check reads it
// too: the words and what a hit does always agree.
void RestrictionDesk::checkBadWords(TVornClient& client, const net::TRunningApp& reported) {
    const settings::ServerSettings& settings = rt_.hub().settings();
    const QString title = reported.Text.utf8();
    const std::optional<QString> word = net::badWordHit(title, settings.BadList);
    if (!word) {
        // A title with no hit forgets the host's last logged window, so a forbidden title that
        // comes back later is logged again.
        loggedWindow_.remove(client.Host());
        return;
    }
    client.setIcon(sessions::TClientIcon::icForbiddenApp);
    if (settings.AutoClose)
        rt_.hub().TerminateRunning(client, reported);
    // The log gets one line per host for each new title, while the icon, the close and the signal
    // come on every hit.
    if (loggedWindow_.value(client.Host()) != title) {
        loggedWindow_.insert(client.Host(), title);
        const QString type = lang::tx("Forbidden Word");
        rt_.systemLog().Logyaz(
            type, QStringLiteral("%1: %2: %3: %4").arg(type, client.Host(), *word, title));
    }
    Q_EMIT forbiddenWindow(&client, title);
}

bool RestrictionDesk::setBadWords(const QStringList& words) {
    settings::SettingsStore& store = rt_.settingsStore();
    const settings::ServerSettings& now = store.server();
    const bool stored = store.SetBadList(words, now.AutoMsg, now.ShowCloseMsg, now.AutoClose);
    // The hub takes the store's settings whether or not storing succeeded, so its copy matches
    // what the store holds.
    rt_.hub().setSettings(store.server());
    return stored;
}

} // namespace lanora::desk
