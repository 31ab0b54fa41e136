#pragma once

#include "desk/member_sessions.h"
#include "net/client_data.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

namespace lanora::db {
class Database;
}
namespace lanora::platform {
class Registry;
}
namespace lanora::server {
class TVornClass;
}
namespace lanora::sessions {
class SessionStore;
class Tariffs;
class TVornClient;
} // namespace lanora::sessions
namespace lanora::settings {
class SettingsStore;
}

namespace lanora::desk {

class SystemLog;
class TransactionJournal;
struct Member;

// Where the map of MAC addresses to host names is kept, in the current user's registry.
inline const QString ClientsKey = QStringLiteral("Software\\Lanora\\Server\\Clients");

// What the client events read and write.
struct ClientEventsContext {
    server::TVornClass& hub;
    db::Database& database;
    TransactionJournal& journal;
    SystemLog& log;
    platform::Registry& registry;
    sessions::SessionStore& sessions;
    const sessions::Tariffs& tariffs;
    settings::SettingsStore& settings;
    platform::HomeFolder home;
    const platform::Clock& clock;
    std::function<QString()> operatorName;
    // This server's branch: the name its member sessions are claimed under.
    QString branch;
};

// Work of other parts of the program that the events set off.
struct ClientEventsHooks {
    // Hands the stored client package (its file in the home folder) to the PC.
    std::function<void(sessions::TVornClient&, const QString& file)> updateClient;
    // Sends the web-filter rules to the PC while the filter is active.
    std::function<void(sessions::TVornClient&)> sendFilterRules;
    // Does a booking a PC set off: at once, or, while the database cannot be reached, once it
    // is back. None: at once.
    std::function<void(const QString& what, std::function<void()> booking)> book;
};

// The front desk's answer to what the client PCs start on their own: account logins typed on
// a lock screen, calls for the operator, sessions starting and ending, PCs appearing or
// falling silent, member usage, pauses, USB copies and password changes. Every handler is an
// ordinary method, so a test calls it directly; connect() ties them to the hub's signals.
class ClientEvents : public QObject {
    Q_OBJECT
public:
    ClientEvents(ClientEventsContext context, ClientEventsHooks hooks = {},
                 QObject* parent = nullptr);

    void connect();

    void OnLoginRequest(sessions::TVornClient* client, const net::TClientData& data);
    void OnRequestforLogin(sessions::TVornClient* client, int minutes);
    void OnLogin(sessions::TVornClient* client);
    void OnLogout(sessions::TVornClient* client);
    void OnLogoutRequest(sessions::TVornClient* client);
    void OnClientAdd(sessions::TVornClient* client);
    void OnUpdateDb(sessions::TVornClient* client);
    void OnAddTime(sessions::TVornClient* client, int minutes);
    void OnPause(sessions::TVornClient* client);
    void OnResume(sessions::TVornClient* client);
    void OnChangePass(sessions::TVornClient* client, const net::TPassInfo& data);
    void OnStatus(sessions::TVornClient* client, net::TClientState oldStatus);
    void OnUSBFile(sessions::TVornClient* client, const QByteArray& stream);

    // The reason a typed account may not log in on this PC; empty when it may, with the
    // member's row in `member`.
    // The last check takes the member's session for this branch in the database, so that a
    // login at another branch is refused while it runs.
    QString validateLogin(sessions::TVornClient& client, const QString& user,
                          const QString& password, Member& member);

    // Brings this branch's member-session claims in line with what its PCs hold: at start
    // (the restored saved sessions) and whenever the whole list changed.
    void syncMemberClaims();

Q_SIGNALS:
    // A PC asks the operator to start a session (minutes 0: an open one). Not raised while
    // the server ignores such calls.
    void operatorCalled(sessions::TVornClient* client, int minutes);
    // A PC joined the list: the view gives it its place.
    void clientAdded(sessions::TVornClient* client);

private:
    bool caseSensitive() const;
    bool isMemberSession(const sessions::TVornClient& client) const;
    void acceptLogin(sessions::TVornClient& client, const Member& member, const QString& password);
    void sellTicket(const Member& ticket, const QString& password);
    void offerClientUpdate(sessions::TVornClient& client);
    void synchronizeServer(sessions::TVornClient& client);
    void applyMemberPricing(sessions::TVornClient& client);
    void applySessionName(sessions::TVornClient& client);
    void closeLostSession(sessions::TVornClient& client);
    void followClaims(sessions::TVornClient* client);
    void log(const QString& type, const QString& desc);
    QString userPart(const sessions::TVornClient& client) const;

    ClientEventsContext ctx_;
    ClientEventsHooks hooks_;
    MemberSessionClaims claims_;
};

} // namespace lanora::desk
