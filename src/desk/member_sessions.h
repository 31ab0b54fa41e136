#pragma once

#include "platform/clock.h"

#include <QHash>
#include <QString>

#include <optional>

namespace lanora::db {
class Database;
}
namespace lanora::sessions {
class TVornClient;
class TVornClients;
} // namespace lanora::sessions

namespace lanora::desk {

// Where a member's session runs, as every server sharing the database sees it in her
// `Customers` row: the branch, the PC and when it was taken. A member is in one session at
// one branch; which branch wins when two try at once is decided by the database.
struct MemberSessionPlace {
    QString branch;
    QString host;
    platform::TDateTime start = 0;
};

// Where the member of that name (in any letter case) is in session; nothing when she is free.
std::optional<MemberSessionPlace> memberSessionPlace(db::Database& db, const QString& name);

// Takes the member's session for a PC of this branch with one conditional update: it is taken
// when it is free or already this branch's (then it moves to `host`; within a branch the
// server's own list of PCs decides who may log in). False when another branch holds it or
// there is no such member.
bool claimMemberSession(db::Database& db, const QString& name, const QString& branch,
                        const QString& host, platform::TDateTime now);

// Frees the member's session when this branch's PC `host` still holds it: a session that has
// moved on since is left alone.
void releaseMemberSession(db::Database& db, const QString& name, const QString& branch,
                          const QString& host);

// Frees the member's session whoever holds it: the operator's way out of a claim that a lost
// server left behind. False for a name that is no member.
bool freeMemberSession(db::Database& db, const QString& name);

// The member a PC holds a session of, by name; empty when it holds none.
QString heldMember(const sessions::TVornClient& client);

// This branch's claims kept equal to the member sessions its PCs hold. Every way a session
// ends, moves or is taken over changes what a PC holds; follow() notices it and brings the
// database in line, so no single path has to remember to.
class MemberSessionClaims {
public:
    MemberSessionClaims(db::Database& db, const platform::Clock& clock, QString branch);

    const QString& branch() const { return branch_; }

    // The claim for a login about to be accepted on `host`; false when another branch has her.
    // It counts as held until settle(), once the PC has taken the session (or not).
    bool claim(const QString& name, const QString& host);
    void settle(const sessions::TVornClients& clients);

    // A PC's session may have changed: when what it holds is not what was last written, the
    // branch's claims are brought in line with the whole list.
    void follow(const sessions::TVornClient& client, const sessions::TVornClients& clients);

    // Claims every member session the PCs hold and frees every claim of this branch that no
    // PC holds any more (at start: the claims left by a server that stopped without ending
    // them). A database that cannot be reached leaves them for the next change.
    void sync(const sessions::TVornClients& clients);

private:
    db::Database& db_;
    const platform::Clock& clock_;
    QString branch_;
    QHash<QString, QString> written_; // host -> name key of the member its claim names
    QHash<QString, QString> pending_; // name key -> host of claims not yet held
};

} // namespace lanora::desk
