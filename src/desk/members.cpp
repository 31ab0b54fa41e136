/*
 * Reads, creates, edits, deletes, lists and searches the member rows of the shared `Customers`
 * table, and changes their minutes, debt, usage figures and picture. Each password is stored as
 * two hashes joined by a separator: one of the text as typed and one of its upper case, so a PC
 * can check either with or without regard to letter case. New and renamed members must have a
 * `DNameKey` that no other row has, while most lookups compare `DUserName` with the given name.
 * Sales of minutes and debt collections write the balance and their journal record inside one
 * database transaction.
 */
#include "desk/members.h"

#include "db/database.h"
#include "db/name_key.h"
#include "desk/journal.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "operators/password_hash.h"
#include "platform/money.h"
#include "sessions/vorn_clients.h"

#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace lanora::desk {

namespace {

// memberPasswordMatches splits a stored value on this character and accepts only exactly two
// parts.
const QChar HashSeparator = QLatin1Char(' '); // never part of an encoded hash

// A NULL or absent column reads as 0, so every numeric field of a Member defaults to 0.
double number(const QSqlRecord& row, const char* field) {
    return row.value(QLatin1String(field)).toDouble();
}

// Integer fields are read as doubles and truncated by int(). DDebt holds whole currency units that
// fromCurrency turns into money, and the picture column is not read.
Member memberFrom(const QSqlRecord& row) {
    Member m;
    m.UserName = row.value(QStringLiteral("DUserName")).toString();
    m.PasswordHash = row.value(QStringLiteral("DPassword")).toString();
    m.Active = row.value(QStringLiteral("DActive")).toBool();
    m.AccountType = int(number(row, "DAccountType"));
    m.PriceType = int(number(row, "DPriceType"));
    m.MemberPrice = number(row, "DMemberPrice");
    m.Discount = number(row, "DDiscount");
    m.RemainTime = int(number(row, "DRemainTime"));
    m.UsedTime = int(number(row, "DUsedTime"));
    m.ExpireDate = number(row, "DExpireDate");
    m.Debt = platform::fromCurrency(row.value(QStringLiteral("DDebt")).toLongLong());
    m.CreateDate = number(row, "DCreateDate");
    m.MemberType = int(number(row, "DMemberType"));
    m.BytesReceived = number(row, "DBytesReceived");
    m.BytesSent = number(row, "DBytesSent");
    m.TicketId = number(row, "DTicketId");
    m.FirstName = row.value(QStringLiteral("DFirstName")).toString();
    m.LastName = row.value(QStringLiteral("DLastName")).toString();
    m.Email = row.value(QStringLiteral("DEmail")).toString();
    m.Phone = row.value(QStringLiteral("DPhone")).toString();
    m.Address = row.value(QStringLiteral("DAddress")).toString();
    m.Web = row.value(QStringLiteral("DWeb")).toString();
    m.Memo = row.value(QStringLiteral("DMemo")).toString();
    m.SessionBranch = row.value(QStringLiteral("DSessionBranch")).toString();
    m.SessionHost = row.value(QStringLiteral("DSessionHost")).toString();
    return m;
}

// A running session of that user on one of the PCs: the one that is billed now.
sessions::TVornClient* runningSessionOf(sessions::TVornClients& clients, const QString& name) {
    using enum net::TClientState;
    // The first PC in list order whose user matches wins. A paused session counts as well, so
    // minutes sold during a pause still reach it.
    for (int i = 0; i < clients.Count(); ++i) {
        sessions::TVornClient* c = clients.GetItem(i);
        if ((c->Status() == csRunning || c->Status() == csRunningVariant ||
             c->Status() == csPaused) &&
            sameMemberName(c->User(), name, false))
            return c;
    }
    return nullptr;
}

} // namespace

// Example: "Abc" is stored as the hash of "Abc", the separator, then the hash of "ABC". For "ABC"
// the same hash fills both slots.
QString hashMemberPassword(const QString& password) {
    const QString exact = operators::hashPassword(password);
    // A password already in upper case (every ticket's) verifies the same way in both slots;
    // one slow hash is enough for it.
    const QString upper =
        password == password.toUpper() ? exact : operators::hashPassword(password.toUpper());
    return exact + HashSeparator + upper;
}

// Builds the same two-slot layout for a ticket's drawn code, using hashDrawnCode instead of
// hashPassword.
QString hashTicketPassword(const QString& code) {
    const QString exact = operators::hashDrawnCode(code);
    const QString upper = code == code.toUpper() ? exact : operators::hashDrawnCode(code.toUpper());
    return exact + HashSeparator + upper;
}

// Without regard to case, the typed text is upper-cased and checked against the second slot, so
// "abc" matches a password set as "Abc". A value with no separator or with more than one never
// matches.
bool memberPasswordMatches(const QString& stored, const QString& typed, bool caseSensitive) {
    const QStringList hashes = stored.split(HashSeparator);
    if (hashes.size() != 2)
        return false;
    return caseSensitive ? operators::verifyPassword(hashes.at(0), typed)
                         : operators::verifyPassword(hashes.at(1), typed.toUpper());
}

// Both names are trimmed first. Without regard to case they are compared by name key, the same key
// that uniqueness and the member lists use.
bool sameMemberName(const QString& a, const QString& b, bool caseSensitive) {
    return caseSensitive ? a.trimmed() == b.trimmed()
                         : db::nameKey(a.trimmed()) == db::nameKey(b.trimmed());
}

// Example: poStandard with serverPrice 2.5 gives 2.5 an hour whatever memberPrice is, while
// poMember gives memberPrice.
double memberHourPrice(int priceType, double serverPrice, double memberPrice) {
    switch (priceType) {
    case net::poStandard:
        return serverPrice;
    case net::poMember:
        return memberPrice;
    default: // charge free and custom tariffs price nothing by the hour
        return 0;
    }
}

// The name is passed as given, with no trimming or name key, so a differently cased name may not
// be found here even though addMember would reject it as taken.
bool CheckUsername(db::Database& db, const QString& name) {
    return db
        .scalar(QStringLiteral("select DUserName from Customers where DUserName = :U"),
                {{QStringLiteral("U"), name}})
        .has_value();
}

// Reads every column of the first matching row only. Nothing comes back when no row has that exact
// user name.
std::optional<Member> findMember(db::Database& db, const QString& name) {
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("select * from Customers where DUserName = :U"),
                {{QStringLiteral("U"), name}});
    if (rows.isEmpty())
        return std::nullopt;
    return memberFrom(rows.first());
}

// Both name and password are trimmed before they are checked and stored. The key check and the
// insert are two separate statements.
void addMember(db::Database& db, const platform::Clock& clock, bool defaultPrepaid,
               const NewMember& member) {
    const QString name = member.UserName.trimmed();
    if (name.isEmpty() || member.Password.trimmed().isEmpty())
        throw MemberError(QStringLiteral("Username or password field must not be empty."));
    // Names are unique without regard to letter case: a PC may be set to accept either.
    if (db.scalar(QStringLiteral("Select DUserName from Customers where DNameKey = :K"),
                  {{QStringLiteral("K"), db::nameKey(name)}}))
        throw MemberError(QStringLiteral("Username already exists"));

    // Price types chosen when the new member names none: `defaultPrepaid` picks `custom`,
    // otherwise `standard`.
    const int standard = 0, custom = 3;
    db.exec(
        QStringLiteral("insert into Customers (DUserName, DPassword, DActive, DAccountType, "
                       "DPriceType, DMemberPrice, DDiscount, DRemainTime, DUsedTime, "
                       "DExpireDate, DDebt, DCreateDate, DMemberType, DTicketId, "
                       "DBytesReceived, DBytesSent, DLastUsed, DLastRecv, DLastSent, DNameKey) "
                       "values (:U, :P, :A, :AT, :PT, :MP, :D, :R, 0, :E, 0, :C, :MT, 0, "
                       "0, 0, 0, 0, 0, :K)"),
        {
            {QStringLiteral("U"), name},
            {QStringLiteral("K"), db::nameKey(name)},
            {QStringLiteral("P"), hashMemberPassword(member.Password.trimmed())},
            {QStringLiteral("A"), true},
            {QStringLiteral("AT"), member.AccountType},
            {QStringLiteral("PT"), member.PriceType.value_or(defaultPrepaid ? custom : standard)},
            {QStringLiteral("MP"), member.MemberPrice},
            {QStringLiteral("D"), member.Discount},
            {QStringLiteral("R"), member.RemainTime},
            {QStringLiteral("E"), member.ExpireDate > 0 ? QVariant(member.ExpireDate)
                                                        : QVariant(QMetaType::fromType<double>())},
            {QStringLiteral("C"), std::floor(clock.now())},
            {QStringLiteral("MT"), MemberKind},
        });
}

// Forwards to addMemberDebt. CollectDebt calls this inside its own transaction, with a negative
// amount.
void AddMemberDebt(db::Database& db, const QString& name, double amount) {
    addMemberDebt(db, name, amount);
}

// Example: with 10 minutes left, minutes = -15 fails both tests (-15 < 0 and 10 - 15 < 0), so no
// row changes and the member's balance goes into the error. An unknown name also changes no row
// but returns false instead.
bool AddMemberTime(db::Database& db, TransactionJournal& journal, sessions::TVornClients* clients,
                   const QString& name, int minutes, double cost, double collected) {
    {
        // The balance and the sale (with its debt) land together or not at all.
        db::Database::Transaction sale(db);
        // One conditional statement: of two servers taking minutes away at once, the second
        // finds the balance the first one left, never the one both read before. An empty
        // balance counts as 0.
        if (db.exec(QStringLiteral("update Customers set DRemainTime = COALESCE(DRemainTime, 0) "
                                   "+ :M where (DUserName = :U) and "
                                   "(:M2 >= 0 or COALESCE(DRemainTime, 0) + :M3 >= 0)"),
                    {{QStringLiteral("M"), minutes},
                     {QStringLiteral("M2"), minutes},
                     {QStringLiteral("M3"), minutes},
                     {QStringLiteral("U"), name}}) == 0) {
            // No row changed: either there is no such member or the balance is too small. The
            // error and the return both leave the scope before commit().
            const std::optional<Member> member = findMember(db, name);
            if (!member)
                return false;
            throw MemberError(
                QStringLiteral("%1 has only %2 minutes left").arg(name).arg(member->RemainTime));
        }
        // Journal entry for the sale: cost and collected money rounded to cents, with the minutes
        // recorded as `Used`.
        TClientRecord record;
        record.Username = name;
        record.Desc = lang::Translate(QStringLiteral("Member Add Time"));
        record.Cost = platform::roundCents(cost);
        record.Collected = platform::roundCents(collected);
        record.Used = minutes;
        journal.SetTransaction(record, op::Member);
        sale.commit();
    }
    // The running session learns of the minutes once they are the member's for good.
    if (clients != nullptr)
        if (sessions::TVornClient* running = runningSessionOf(*clients, name))
            running->AddTime(minutes);
    return true;
}

// Takes the database, journal and PC list from the runtime, so the running session is always told
// of the minutes.
void AddMemberTime(ServerRuntime& runtime, const QString& name, int minutes, double cost,
                   double collected) {
    AddMemberTime(runtime.database(), runtime.journal(), &runtime.hub().VornClients(), name,
                  minutes, cost, collected);
}

// Usage figures are totals since the session began, and `DLast*` holds the previous report.
// Example: DLastUsed 30, usedMinutes 45, DUsedTime 100, DRemainTime 60, prepaid: DUsedTime becomes
// 115, DRemainTime 45, DLastUsed 45. With only 10 minutes left, DRemainTime drops to 0 rather than
// below it.
void recordMemberUsage(db::Database& db, const MemberUsage& usage) {
    // Only the growth since the last report is written, against the row as it is now: minutes
    // another branch sold her meanwhile stay on her balance. The last report's figures are
    // the old row's in every expression, as SQL reads them.
    db.exec(QStringLiteral(
                "update Customers set "
                "DUsedTime = (COALESCE(DUsedTime, 0) + :Used - COALESCE(DLastUsed, 0)), "
                "DRemainTime = CASE WHEN :Prepaid = 0 THEN DRemainTime "
                "WHEN COALESCE(DRemainTime, 0) > :Used2 - COALESCE(DLastUsed, 0) "
                "THEN COALESCE(DRemainTime, 0) - (:Used3 - COALESCE(DLastUsed, 0)) ELSE 0 END, "
                "DBytesReceived = (:BR - COALESCE(DLastRecv, 0) + COALESCE(DBytesReceived, 0)), "
                "DBytesSent = (:BS - COALESCE(DLastSent, 0) + COALESCE(DBytesSent, 0)), "
                "DLastUsed = :LU, DLastRecv = :LR, DLastSent = :LS "
                "where (DUserName = :User)"),
            {{QStringLiteral("Used"), usage.usedMinutes},
             {QStringLiteral("Used2"), usage.usedMinutes},
             {QStringLiteral("Used3"), usage.usedMinutes},
             {QStringLiteral("LU"), usage.usedMinutes},
             {QStringLiteral("Prepaid"), usage.prepaid ? 1 : 0},
             {QStringLiteral("BR"), usage.bytesReceived},
             {QStringLiteral("LR"), usage.bytesReceived},
             {QStringLiteral("BS"), usage.bytesSent},
             {QStringLiteral("LS"), usage.bytesSent},
             {QStringLiteral("User"), usage.name}});
}

// The member check runs before the transaction opens. The journal records the rounded amount as
// both cost and collected, and the member's debt is lowered by that same amount.
void CollectDebt(db::Database& db, TransactionJournal& journal, const QString& name,
                 double amount) {
    if (!CheckUsername(db, name))
        throw MemberError(QStringLiteral("No member named %1").arg(name));
    const double money = platform::roundCents(amount);
    db::Database::Transaction collection(db);
    TClientRecord record;
    record.Username = name;
    record.Desc = lang::Translate(QStringLiteral("Money Collect"));
    record.Cost = money;
    record.Collected = money;
    journal.SetTransaction(record, op::Member);
    AddMemberDebt(db, name, -money);
    collection.commit();
}

// Each field present in the edit adds the right it needs. UsedTime asks for admin instead, and
// contact fields and ExpireDate need no right at all.
EditRights editRights(const MemberEdit& edit) {
    using operators::Right;
    EditRights needs;
    const std::pair<bool, Right> fields[] = {
        {edit.UserName.has_value(), Right::ChangeMemberUsername},
        {edit.Password.has_value(), Right::ChangeMemberPassword},
        {edit.Active.has_value(), Right::ChangeMemberActive},
        {edit.RemainTime.has_value(), Right::ChangeMemberRemainTime},
        {edit.Discount.has_value(), Right::ChangeMemberDiscount},
        {edit.MemberPrice.has_value(), Right::ChangeMemberPrice},
        {edit.PriceType.has_value(), Right::ChangeMemberPricingOptions},
        {edit.AccountType.has_value(), Right::ChangeMemberPaymentType},
    };
    for (const auto& [changed, right] : fields)
        if (changed)
            needs.rights.append(right);
    needs.admin = edit.UsedTime.has_value();
    return needs;
}

// DUserName and DNameKey are always set, to the old name when it does not change, so the statement
// never has an empty set list.
void applyMemberEdit(db::Database& db, const QString& name, const MemberEdit& edit) {
    if (!CheckUsername(db, name))
        throw MemberError(QStringLiteral("No member named %1").arg(name));
    const QString newName = edit.UserName ? edit.UserName->trimmed() : name;
    if (newName.isEmpty() || (edit.Password && edit.Password->trimmed().isEmpty()))
        throw MemberError(QStringLiteral("Username or password field must not be empty."));
    // Unique in any letter case among the other rows; the member may change its own case.
    if (db.scalar(QStringLiteral("Select DUserName from Customers where DNameKey = :K and "
                                 "DUserName <> :U"),
                  {{QStringLiteral("K"), db::nameKey(newName)}, {QStringLiteral("U"), name}}))
        throw MemberError(QStringLiteral("Username already exists"));

    // The row is found by its old name `:U`, so a rename and other changes land in one statement.
    QStringList sets{QStringLiteral("DUserName = :NU"), QStringLiteral("DNameKey = :NK")};
    db::Params params{{QStringLiteral("U"), name},
                      {QStringLiteral("NU"), newName},
                      {QStringLiteral("NK"), db::nameKey(newName)}};
    // The column name doubles as the parameter name, e.g. "DPhone = :DPhone".
    auto set = [&](const char* field, const QVariant& value) {
        const QString column = QString::fromLatin1(field);
        sets.append(QStringLiteral("%1 = :%1").arg(column));
        params.insert(column, value);
    };
    if (edit.Password)
        set("DPassword", hashMemberPassword(edit.Password->trimmed()));
    const std::pair<const char*, const std::optional<QString>*> texts[] = {
        {"DFirstName", &edit.FirstName}, {"DLastName", &edit.LastName}, {"DEmail", &edit.Email},
        {"DPhone", &edit.Phone},         {"DAddress", &edit.Address},   {"DWeb", &edit.Web},
        {"DMemo", &edit.Memo},
    };
    // A present but empty text is written and clears the field; an absent one leaves the column as
    // it is.
    for (const auto& [field, value] : texts)
        if (*value)
            set(field, **value);
    if (edit.Active)
        set("DActive", *edit.Active);
    if (edit.AccountType)
        set("DAccountType", *edit.AccountType);
    if (edit.PriceType)
        set("DPriceType", *edit.PriceType);
    if (edit.MemberPrice)
        set("DMemberPrice", *edit.MemberPrice);
    if (edit.Discount)
        set("DDiscount", *edit.Discount);
    if (edit.RemainTime)
        set("DRemainTime", *edit.RemainTime);
    if (edit.UsedTime)
        set("DUsedTime", *edit.UsedTime);
    // An expiry date of 0 or less is written as NULL, as addMember does.
    if (edit.ExpireDate)
        set("DExpireDate", *edit.ExpireDate > 0 ? QVariant(*edit.ExpireDate)
                                                : QVariant(QMetaType::fromType<double>()));
    // Column names come from this function alone; every value is a parameter.
    db.exec(QStringLiteral("update Customers set %1 where DUserName = :U")
                .arg(sets.join(QStringLiteral(", "))),
            params);
}

// A name that matches no row is an error rather than a silent no-op.
void deleteMember(db::Database& db, const QString& name) {
    if (db.exec(QStringLiteral("delete from Customers where DUserName = :U"),
                {{QStringLiteral("U"), name}}) == 0)
        throw MemberError(QStringLiteral("No member named %1").arg(name));
}

namespace {

QList<Member> membersOf(const QList<QSqlRecord>& rows) {
    QList<Member> members;
    members.reserve(rows.size());
    for (const QSqlRecord& row : rows)
        members.append(memberFrom(row));
    return members;
}

// Prefixes are compared by the program, not the engine: its "like" folds only ASCII and
// would read "%" and "_" in the typed text as wildcards.
bool beginsWith(const QString& field, const QString& prefix) {
    // Both texts go through nameKey, so they match in any letter case that nameKey folds. An empty
    // prefix matches every field.
    return db::nameKey(field).startsWith(db::nameKey(prefix));
}

} // namespace

// Without tickets, only rows of MemberKind are read, which is the kind addMember gives. Rows come
// ordered by name key, and the optional prefix filters on user name only.
QList<Member> listMembers(db::Database& db, bool showTickets, const QString& search) {
    const QList<Member> all = membersOf(
        showTickets
            ? db.rows(QStringLiteral("select * from Customers order by DNameKey"))
            : db.rows(QStringLiteral("select * from Customers where DMemberType = :T order by "
                                     "DNameKey"),
                      {{QStringLiteral("T"), MemberKind}}));
    const QString prefix = search.trimmed();
    if (prefix.isEmpty())
        return all;
    QList<Member> found;
    for (const Member& m : all)
        if (beginsWith(m.UserName, prefix))
            found.append(m);
    return found;
}

// With every box empty the answer is an empty list, not every member. Tickets are included in the
// search.
QList<Member> searchMembers(db::Database& db, const MemberSearch& search) {
    const std::pair<QString, QString Member::*> boxes[] = {
        {search.UserName.trimmed(), &Member::UserName},
        {search.LastName.trimmed(), &Member::LastName},
        {search.FirstName.trimmed(), &Member::FirstName},
        {search.Email.trimmed(), &Member::Email},
    };
    // Each filled box must be a prefix of its own field, and empty boxes are ignored.
    if (std::all_of(std::begin(boxes), std::end(boxes),
                    [](const auto& box) { return box.first.isEmpty(); }))
        return {};
    QList<Member> found;
    for (const Member& m : listMembers(db, true))
        if (std::all_of(std::begin(boxes), std::end(boxes), [&](const auto& box) {
                return box.first.isEmpty() || beginsWith(m.*box.second, box.first);
            }))
            found.append(m);
    return found;
}

// Only members with a positive debt are listed. With no such rows, sum() gives NULL and the total
// is 0.
MemberDebts memberDebts(db::Database& db) {
    MemberDebts report;
    report.members = membersOf(
        db.rows(QStringLiteral("select * from Customers where DDebt > 0 order by DNameKey")));
    const auto total =
        db.scalar(QStringLiteral("select sum(DDebt) from Customers where DDebt > 0"));
    report.total = total && !total->isNull() ? platform::fromCurrency(total->toLongLong()) : 0;
    return report;
}

// An empty array clears the picture to NULL and skips the JPEG check. The size limit is checked
// after the marker check.
void setMemberPicture(db::Database& db, const QString& name, const QByteArray& jpeg) {
    // Every JPEG file begins with the start-of-image marker and a segment marker.
    if (!jpeg.isEmpty() && !jpeg.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        throw MemberError(QStringLiteral("The picture is no JPEG image"));
    if (jpeg.size() > MaxPictureBytes)
        throw MemberError(
            QStringLiteral("The picture is larger than %1 KiB").arg(MaxPictureBytes / 1024));
    if (db.exec(QStringLiteral("update Customers set DPicture = :P where DUserName = :U"),
                {{QStringLiteral("P"),
                  jpeg.isEmpty() ? QVariant(QMetaType::fromType<QByteArray>()) : QVariant(jpeg)},
                 {QStringLiteral("U"), name}}) == 0)
        throw MemberError(QStringLiteral("No member named %1").arg(name));
}

// An unknown member and a NULL picture both give an empty array.
QByteArray memberPicture(db::Database& db, const QString& name) {
    const auto picture =
        db.scalar(QStringLiteral("select DPicture from Customers where DUserName = :U"),
                  {{QStringLiteral("U"), name}});
    return picture ? picture->toByteArray() : QByteArray();
}

} // namespace lanora::desk
