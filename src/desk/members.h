#pragma once

#include "operators/rights.h"
#include "platform/clock.h"

#include <QByteArray>
#include <QList>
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
    double TicketId = 0; // the batch of a bulk ticket
    QString FirstName;
    QString LastName;
    QString Email;
    QString Phone;
    QString Address;
    QString Web;
    QString Memo;          // for tickets "1" when sold at the desk, "0" when made in a batch
    QString SessionBranch; // where she is in session now (see member_sessions.h); empty: free
    QString SessionHost;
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
// The same stored form for a code the program drew (a ticket's password), hashed with the
// lighter limits of operators::hashDrawnCode.
QString hashTicketPassword(const QString& code);
// Whether the typed password is the member's: exactly, or in any letter case when
// caseSensitive is off. An empty or malformed stored form matches nothing.
bool memberPasswordMatches(const QString& stored, const QString& typed, bool caseSensitive);

// Whether two user names name the same member: exactly, or in any letter case (the program's
// fold, db::nameKey) when caseSensitive is off. Blanks around either do not count.
bool sameMemberName(const QString& a, const QString& b, bool caseSensitive);

// The hourly price a member's pricing option (`DPriceType`) chooses: the server's for
// standard, the member's own for member price, nothing for charge free and custom.
double memberHourPrice(int priceType, double serverPrice, double memberPrice);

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
// that is no member. False in that case. Taking away more minutes than the balance holds is
// refused (MemberError) and changes nothing: a balance never goes below zero.
bool AddMemberTime(db::Database& db, TransactionJournal& journal, sessions::TVornClients* clients,
                   const QString& name, int minutes, double cost, double collected);
void AddMemberTime(ServerRuntime& runtime, const QString& name, int minutes, double cost,
                   double collected);

// Collects money from a member: "Money Collect" with the amount (in cents) as cost and as
// collected, and the debt lowered by the amount (below zero when more is collected than owed),
// both in one database transaction. Throws MemberError for a name that is no member.
void CollectDebt(db::Database& db, TransactionJournal& journal, const QString& name, double amount);

// What a running member session has used so far, as the server counts it.
struct MemberUsage {
    QString name;
    qint64 usedMinutes = 0;
    double bytesReceived = 0;
    double bytesSent = 0;
    bool prepaid = false; // her balance pays for the session
};
// Adds the growth since the previous report (the row's `DLastUsed`, `DLastRecv`, `DLastSent`)
// to the member's used time and traffic and, for a prepaid session, takes the minutes used
// off her balance (never below 0), so that it may run any number of times.
void recordMemberUsage(db::Database& db, const MemberUsage& usage);

// The fields "Apply" writes; unset fields stay as stored.
struct MemberEdit {
    std::optional<QString> UserName = {}; // a rename
    std::optional<QString> Password = {}; // stored as hashMemberPassword
    std::optional<QString> FirstName = {};
    std::optional<QString> LastName = {};
    std::optional<QString> Email = {};
    std::optional<QString> Phone = {};
    std::optional<QString> Address = {};
    std::optional<QString> Web = {};
    std::optional<QString> Memo = {};
    std::optional<bool> Active = {};
    std::optional<int> AccountType = {}; // TPaymentType
    std::optional<int> PriceType = {};   // TPricingType
    std::optional<double> MemberPrice = {};
    std::optional<double> Discount = {};
    std::optional<int> RemainTime = {};
    std::optional<int> UsedTime = {};
    std::optional<platform::TDateTime> ExpireDate = {}; // 0: never
};

// What an operator must hold to apply the edit, as the page enables its boxes: each right of
// a changed field, and being the administrator for the used time.
struct EditRights {
    QList<operators::Right> rights;
    bool admin = false;
};
EditRights editRights(const MemberEdit& edit);

// Applies the edit to the row of exactly that name. Throws MemberError for a name that is no
// member, "Username or password field must not be empty." for an empty new name or password,
// and "Username already exists" when the new name is another row's in any letter case.
void applyMemberEdit(db::Database& db, const QString& name, const MemberEdit& edit);

// Deletes the member's row. Its rows in the journal stay: closed days are never rewritten.
// Throws MemberError for a name that is no member.
void deleteMember(db::Database& db, const QString& name);

// The rows the "Members" grid lists, by name. Tickets only when showTickets (`ShowTickets`);
// with a search, the rows whose name begins with it in any letter case.
QList<Member> listMembers(db::Database& db, bool showTickets, const QString& search = {});

// "Advanced Search": each filled box is a prefix its field must begin with, in any letter
// case; every filled box must match. No box filled: no rows.
struct MemberSearch {
    QString UserName = {};
    QString LastName = {};
    QString FirstName = {};
    QString Email = {};
};
QList<Member> searchMembers(db::Database& db, const MemberSearch& search);

// The member debt report: the rows that owe money, and their total.
struct MemberDebts {
    QList<Member> members;
    double total = 0;
};
MemberDebts memberDebts(db::Database& db);

// Member pictures are JPEG images of a picture box's size; anything larger is refused.
inline constexpr qsizetype MaxPictureBytes = 512 * 1024;
// Stores the picture (JPEG bytes, at most MaxPictureBytes); empty bytes remove it. Throws
// MemberError for a name that is no member or bytes that are no JPEG or too large.
void setMemberPicture(db::Database& db, const QString& name, const QByteArray& jpeg);
QByteArray memberPicture(db::Database& db, const QString& name);

} // namespace lanora::desk
