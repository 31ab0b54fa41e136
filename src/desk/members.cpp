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

#include <cmath>

namespace lanora::desk {

namespace {

const QChar HashSeparator = QLatin1Char(' '); // never part of an encoded hash

double number(const QSqlRecord& row, const char* field) {
    return row.value(QLatin1String(field)).toDouble();
}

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
    return m;
}

// A running session of that user on one of the PCs: the one that is billed now.
sessions::TVornClient* runningSessionOf(sessions::TVornClients& clients, const QString& name) {
    using enum net::TClientState;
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

QString hashMemberPassword(const QString& password) {
    return operators::hashPassword(password) + HashSeparator +
           operators::hashPassword(password.toUpper());
}

bool memberPasswordMatches(const QString& stored, const QString& typed, bool caseSensitive) {
    const QStringList hashes = stored.split(HashSeparator);
    if (hashes.size() != 2)
        return false;
    return caseSensitive ? operators::verifyPassword(hashes.at(0), typed)
                         : operators::verifyPassword(hashes.at(1), typed.toUpper());
}

bool sameMemberName(const QString& a, const QString& b, bool caseSensitive) {
    return caseSensitive ? a.trimmed() == b.trimmed()
                         : db::nameKey(a.trimmed()) == db::nameKey(b.trimmed());
}

bool CheckUsername(db::Database& db, const QString& name) {
    return db
        .scalar(QStringLiteral("select DUserName from Customers where DUserName = :U"),
                {{QStringLiteral("U"), name}})
        .has_value();
}

std::optional<Member> findMember(db::Database& db, const QString& name) {
    const QList<QSqlRecord> rows =
        db.rows(QStringLiteral("select * from Customers where DUserName = :U"),
                {{QStringLiteral("U"), name}});
    if (rows.isEmpty())
        return std::nullopt;
    return memberFrom(rows.first());
}

void addMember(db::Database& db, const platform::Clock& clock, bool defaultPrepaid,
               const NewMember& member) {
    const QString name = member.UserName.trimmed();
    if (name.isEmpty() || member.Password.trimmed().isEmpty())
        throw MemberError(QStringLiteral("Username or password field must not be empty."));
    // Names are unique without regard to letter case: a PC may be set to accept either.
    if (db.scalar(QStringLiteral("Select DUserName from Customers where DNameKey = :K"),
                  {{QStringLiteral("K"), db::nameKey(name)}}))
        throw MemberError(QStringLiteral("Username already exists"));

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

void AddMemberDebt(db::Database& db, const QString& name, double amount) {
    addMemberDebt(db, name, amount);
}

bool AddMemberTime(db::Database& db, TransactionJournal& journal, sessions::TVornClients* clients,
                   const QString& name, int minutes, double cost, double collected) {
    {
        // The balance and the sale (with its debt) land together or not at all.
        db::Database::Transaction sale(db);
        // An empty balance counts as 0; no row changed: no such member.
        if (db.exec(QStringLiteral("update Customers set DRemainTime = COALESCE(DRemainTime, 0) "
                                   "+ :M where (DUserName = :U)"),
                    {{QStringLiteral("M"), minutes}, {QStringLiteral("U"), name}}) == 0)
            return false;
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

void AddMemberTime(ServerRuntime& runtime, const QString& name, int minutes, double cost,
                   double collected) {
    AddMemberTime(runtime.database(), runtime.journal(), &runtime.hub().VornClients(), name,
                  minutes, cost, collected);
}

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

} // namespace lanora::desk
