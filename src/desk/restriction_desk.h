#pragma once

#include "net/payloads.h"
#include "net/restriction_record.h"
#include "server/remote_control.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace lanora::server {
class TcpChannel;
struct ServerHooks;
} // namespace lanora::server
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;
struct ClientEventsHooks;

// The web filter's rule files, by the names the PCs ask for; they live below the home folder
// under the same names. The server never reads them: the PCs fetch them over TCP once told to.
QStringList filterRuleFiles();

// The front desk's side of the client restrictions and the content filter: a restriction set
// sent to one PC or all of them, the forbidden-word check on the window titles the PCs report,
// and the web filter's rules handed to the PCs.
class RestrictionDesk : public QObject {
    Q_OBJECT
public:
    explicit RestrictionDesk(ServerRuntime& rt, QObject* parent = nullptr);

    // Checks the titles the PCs report, hands the rules to newly seen PCs while the filter is
    // on, and offers the rule files on `tcp`.
    void bind(server::TcpChannel& tcp, server::ServerHooks& hooks, ClientEventsHooks& events);

    // Writes "restrictions.dat" and tells `pc` (or, with none, every PC) to fetch and apply
    // it. Nothing is sent when the file could not be written.
    server::RemoteResult sendRestrictions(const net::TRestrictionRecord& set,
                                          const sessions::TVornClient* pc);
    // The set last sent, as "restrictions.dat" holds it; none before the first.
    std::optional<net::TRestrictionRecord> lastSent() const;
    // Tells `pc` (or every PC) to fetch "restrictions.dat" as it is; refused when there is none.
    server::RemoteResult resendRestrictions(const sessions::TVornClient* pc);
    // Tells `pc` (or, with none, every online PC) to fetch the web filter's rule files.
    server::RemoteResult sendRules(const sessions::TVornClient* pc);

    // The forbidden-word check of a foreground window a PC in session reported: at the first
    // word in its title the PC gets the warning icon and, when the settings say so, one
    // request to close that window.
    void checkBadWords(sessions::TVornClient& client, const net::TRunningApp& reported);
    // Replaces the forbidden words, keeping what a hit does; the check uses them at once.
    bool setBadWords(const QStringList& words);

Q_SIGNALS:
    // A PC's window title held a forbidden word.
    void forbiddenWindow(sessions::TVornClient* client, const QString& title);

private:
    ServerRuntime& rt_;
    // The window each PC was last logged for, so that a window that stays in front is logged
    // once and not at every report.
    QHash<QString, QString> loggedWindow_;
};

} // namespace lanora::desk
