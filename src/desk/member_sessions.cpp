#include "desk/member_sessions.h"

#include "db/database.h"
#include "db/db_error.h"
#include "db/name_key.h"
#include "sessions/vorn_client.h"
#include "sessions/vorn_clients.h"

#include <QSqlRecord>

namespace lanora::desk {

namespace {

QString key(const QString& name) {
    return db::nameKey(name.trimmed());
}

} // namespace

std::optional<MemberSessionPlace> memberSessionPlace(db::Database& db, const QString& name) {
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("select DSessionBranch, DSessionHost, DSessionStart from Customers "
                               "where DNameKey = :K and COALESCE(DSessionBranch, '') <> ''"),
                {{QStringLiteral("K"), key(name)}});
    if (rows.isEmpty())
        return std::nullopt;
    return MemberSessionPlace{rows.first().value(0).toString(), rows.first().value(1).toString(),
                              rows.first().value(2).toDouble()};
}

bool claimMemberSession(db::Database& db, const QString& name, const QString& branch,
                        const QString& host, platform::TDateTime now) {
    // The row count is the answer: of two servers running this at once the database lets one
    // change the row, and the other then finds it taken.
    return db.exec(
               QStringLiteral("update Customers set DSessionStart = CASE WHEN DSessionBranch = :B1 "
                              "and DSessionHost = :H1 THEN DSessionStart ELSE :S END, "
                              "DSessionBranch = :B2, DSessionHost = :H2 "
                              "where DNameKey = :K and (COALESCE(DSessionBranch, '') = '' "
                              "or DSessionBranch = :B3)"),
               {{QStringLiteral("B1"), branch},
                {QStringLiteral("H1"), host},
                {QStringLiteral("S"), now},
                {QStringLiteral("B2"), branch},
                {QStringLiteral("H2"), host},
                {QStringLiteral("K"), key(name)},
                {QStringLiteral("B3"), branch}}) > 0;
}

void releaseMemberSession(db::Database& db, const QString& name, const QString& branch,
                          const QString& host) {
    db.exec(QStringLiteral("update Customers set DSessionBranch = NULL, DSessionHost = NULL, "
                           "DSessionStart = NULL where DNameKey = :K and DSessionBranch = :B "
                           "and DSessionHost = :H"),
            {{QStringLiteral("K"), key(name)},
             {QStringLiteral("B"), branch},
             {QStringLiteral("H"), host}});
}

bool freeMemberSession(db::Database& db, const QString& name) {
    return db.exec(QStringLiteral("update Customers set DSessionBranch = NULL, "
                                  "DSessionHost = NULL, DSessionStart = NULL where DNameKey = :K"),
                   {{QStringLiteral("K"), key(name)}}) > 0;
}

QString heldMember(const sessions::TVornClient& client) {
    return client.AccountType() == net::atMember ? client.User().trimmed() : QString();
}

MemberSessionClaims::MemberSessionClaims(db::Database& db, const platform::Clock& clock,
                                         QString branch)
    : db_(db), clock_(clock), branch_(std::move(branch)) {}

bool MemberSessionClaims::claim(const QString& name, const QString& host) {
    if (!claimMemberSession(db_, name, branch_, host, clock_.now()))
        return false;
    // The PC takes the session only after this, in several steps; until settle() the claim
    // counts as held, so that no step in between frees it.
    pending_.insert(key(name), host);
    return true;
}

void MemberSessionClaims::settle(const sessions::TVornClients& clients) {
    pending_.clear();
    sync(clients);
}

void MemberSessionClaims::follow(const sessions::TVornClient& client,
                                 const sessions::TVornClients& clients) {
    if (written_.value(client.Host()) != key(heldMember(client)))
        sync(clients);
}

void MemberSessionClaims::sync(const sessions::TVornClients& clients) {
    QHash<QString, QString> held = pending_; // name key -> host
    QHash<QString, QString> names;           // name key -> name as the PC holds it
    written_.clear();
    for (int i = 0; i < clients.Count(); ++i) {
        const sessions::TVornClient* c = clients.GetItem(i);
        const QString name = heldMember(*c);
        if (name.isEmpty())
            continue;
        held.insert(key(name), c->Host());
        names.insert(key(name), name);
        written_.insert(c->Host(), key(name));
    }
    try {
        const QList<QSqlRecord> rows =
            db_.rows(QStringLiteral("select DUserName, DSessionHost from Customers where "
                                    "DSessionBranch = :B"),
                     {{QStringLiteral("B"), branch_}});
        QHash<QString, QString> claimed; // name key -> host
        for (const QSqlRecord& row : rows)
            claimed.insert(key(row.value(0).toString()), row.value(1).toString());
        // A session that moved to another PC is claimed there first, so that it is never
        // free for another branch in between; the release below then finds it moved.
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            if (claimed.value(it.key()) != it.value() && names.contains(it.key()))
                claimMemberSession(db_, names.value(it.key()), branch_, it.value(), clock_.now());
        for (const QSqlRecord& row : rows) {
            const QString name = row.value(0).toString();
            if (held.value(key(name)) != row.value(1).toString())
                releaseMemberSession(db_, name, branch_, row.value(1).toString());
        }
    } catch (const db::DbError&) {
        // Written or not, the next change of a PC's session brings the claims in line again.
    }
}

} // namespace lanora::desk
