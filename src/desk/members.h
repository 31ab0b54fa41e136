#pragma once

#include "platform/clock.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace lanora::db {
class Database;
}
namespace lanora::sessions {
class TVornClients;
}

namespace lanora::desk {

class ServerRuntime;
class TransactionJournal;

// `DMemberType` of a `Customers` row.
inline constexpr int MemberKind = 0;
inline constexpr int TicketKind = 1;

// One `Customers` row as the desk reads it. Empty fields read as 0 or empty.
struct Member {
    QString UserName;
    QString PasswordHash; // the stored form: see hashMemberPassword
    bool Active = false;
    int AccountType = 0; // TPaymentType: 0 prepaid, 1 play and pay
    int PriceType = 0;   // TPricingType
    double MemberPrice = 0;
    double Discount = 0;
    int RemainTime = 0;                 // minutes
    int UsedTime = 0;                   // minutes
    platform::TDateTime ExpireDate = 0; // 0: never
    double Debt = 0;
    platform::TDateTime CreateDate = 0;
    int MemberType = MemberKind;
    double BytesReceived = 0;
    double BytesSent = 0;
};

// A request the member operations turn down; nothing was changed.
class MemberError : public std::runtime_error {
public:
    explicit MemberError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Member passwords are kept only as salted password hashes. A client PC may be set to accept
// the password in any letter case, so the stored form holds two hashes: of the password as
// given and of its upper-case form. Every writer of `DPassword` goes through this.
QString hashMemberPassword(const QString& password);
// Whether the typed password is the member's: exactly, or in any letter case when
// caseSensitive is off. An empty or malformed stored form matches nothing.
bool memberPasswordMatches(const QString& stored, const QString& typed, bool caseSensitive);

// Whether two user names name the same member: exactly, or in any letter case (the program's
// fold, db::nameKey) when caseSensitive is off. Blanks around either do not count.
bool sameMemberName(const QString& a, const QString& b, bool caseSensitive);

// True when a row with exactly this `DUserName` exists.
bool CheckUsername(db::Database& db, const QString& name);
// The row of exactly this user name.
std::optional<Member> findMember(db::Database& db, const QString& name);

// What "New User" and `member add` fill in; everything else takes the new-member defaults.
struct NewMember {
    QString UserName;
    QString Password;
    int RemainTime = 0;
    int AccountType = 0;          // 1: play and pay
    std::optional<int> PriceType; // unset: the default for the `DefaultPrepaid` setting
    double MemberPrice = 0;
    double Discount = 0;
    platform::TDateTime ExpireDate = 0; // 0: never
};

// Inserts a member row with the defaults of a new member and the key of its folded name.
// Throws MemberError "Username already exists" when a row of that name exists in any letter
// case (also beyond ASCII: "çağla" when "ÇAĞLA" exists), and "Username or
// password field must not be empty." for an empty trimmed name or password.
void addMember(db::Database& db, const platform::Clock& clock, bool defaultPrepaid,
               const NewMember& member);

// Adds a signed amount to the member's `DDebt` (four decimals); a name that is no member
// changes nothing.
void AddMemberDebt(db::Database& db, const QString& name, double amount);

// Adds (or with a negative count takes away) minutes of the member's balance and records
// "Member Add Time" (cost and collected in cents); a collected amount below the cost raises
// the debt by the difference. Balance, row and debt are one database transaction; once it is
// committed a running session of that user gets the same minutes. Nothing happens for a name
// that is no member. False in that case.
bool AddMemberTime(db::Database& db, TransactionJournal& journal, sessions::TVornClients* clients,
                   const QString& name, int minutes, double cost, double collected);
void AddMemberTime(ServerRuntime& runtime, const QString& name, int minutes, double cost,
                   double collected);

// Collects money from a member: "Money Collect" with the amount (in cents) as cost and as
// collected, and the debt lowered by the amount (below zero when more is collected than owed),
// both in one database transaction. Throws MemberError for a name that is no member.
void CollectDebt(db::Database& db, TransactionJournal& journal, const QString& name, double amount);

} // namespace lanora::desk
