/*
 * Runs CashierStore's queries on the Cashier and Levels tables: listing and looking up accounts,
 * level masks, password and hint checks against stored hashes, and the checked add and change
 * operations. cashierFrom builds an account from the first matching row, carrying only the hashes.
 * Saving goes back through TCashier::store, which calls storedHash here to read back what was
 * written. The methods that return an Outcome trim their input and check it before anything is
 * written.
 */
#include "operators/cashier_store.h"

#include "db/database.h"
#include "operators/password_hash.h"

#include <QSqlRecord>

namespace lanora::operators {

namespace {

// This is the name of the user-name parameter that most of the statements share.
const QString U = QStringLiteral("U");

// A field missing from the row reads as an empty string.
QString text(const QSqlRecord& row, const char* field) {
    return row.value(QLatin1String(field)).toString();
}

} // namespace

bool CashierStore::EnsureAdmin() {
    const auto admins =
        db_.scalar(QStringLiteral("Select Count(*) from Cashier where DLevelName = :L"),
                   {{QStringLiteral("L"), AdminLevel}});
    // A count that fails to come back is treated as no administrator, and one is created.
    if (admins && admins->toInt() > 0)
        return false;
    QString name = FirstAdminName;
    // Picks the first free name: FirstAdminName, then FirstAdminName followed by 1, 2, and so on.
    // If the plain name and "…1" are both taken, the result is "…2".
    for (int n = 1; CashierExists(name); ++n)
        name = FirstAdminName + QString::number(n);
    TCashier admin(*this);
    admin.setUsername(name);
    // The name is free, so this inserts. No password is given, so DPassword is stored as NULL and
    // the account has no usable password until one is set.
    admin.SaveAdmin(name);
    return true;
}

std::unique_ptr<TCashier> CashierStore::AddCashier() {
    // The account exists only in memory until its Save runs.
    return std::make_unique<TCashier>(*this);
}

void CashierStore::RemoveCashier(const QString& szName) {
    db_.exec(QStringLiteral("Delete from Cashier where DUserName = :U"), {{U, szName}});
}

QStringList CashierStore::GetCashierList() {
    QStringList items;
    for (const QSqlRecord& row : db_.rows(QStringLiteral("Select * from Cashier")))
        if (text(row, "DLevelName") != AdminLevel)
            items << text(row, "DUserName");
    return items;
}

int CashierStore::CashierCount() {
    const auto count = db_.scalar(QStringLiteral("Select Count(*) from Cashier"));
    // A failed count reads as zero accounts.
    return count ? count->toInt() : 0;
}

bool CashierStore::CashierExists(const QString& szName) {
    return db_
        .scalar(QStringLiteral("Select DUserName from Cashier where DUserName = :U"), {{U, szName}})
        .has_value();
}

std::unique_ptr<TCashier> CashierStore::cashierFrom(const QString& sql, const QString& param,
                                                    const QString& value) {
    const auto rows = db_.rows(sql, {{param, value}});
    // Only the first row is used, so with several administrators GetAdmin returns whichever row
    // the query gives first.
    if (rows.isEmpty())
        return nullptr;
    const QSqlRecord& row = rows.first();
    auto cashier = std::make_unique<TCashier>(*this);
    cashier->FUsername = text(row, "DUserName");
    cashier->FLastName = text(row, "DLastName");
    cashier->FFirstName = text(row, "DFirstName");
    cashier->FLevel = text(row, "DLevelName");
    cashier->FHint = text(row, "DQuestion");
    cashier->FEmail = text(row, "DEmail");
    cashier->FPasswordHash = text(row, "DPassword");
    cashier->FAnswerHash = text(row, "DAnswer");
    // The admin flag is derived from the level name and is not a stored column.
    cashier->FAdmin = cashier->FLevel == AdminLevel;
    return cashier;
}

std::unique_ptr<TCashier> CashierStore::GetCashier(const QString& name) {
    return cashierFrom(QStringLiteral("Select * from Cashier where DUserName = :U"), U, name);
}

std::unique_ptr<TCashier> CashierStore::GetAdmin() {
    return cashierFrom(QStringLiteral("Select * from Cashier where DLevelName = :L"),
                       QStringLiteral("L"), AdminLevel);
}

QStringList CashierStore::OpLevels() {
    QStringList items;
    for (const QSqlRecord& row : db_.rows(QStringLiteral("Select * from Levels")))
        items << text(row, "DLevelName");
    return items;
}

// The masks go into number fields; every mask the editor builds (50 bits) is exact there.
void CashierStore::AddLevel(const QString& name, qint64 windows, qint64 restrictions) {
    // Both masks are bound as doubles, which hold every integer up to 2^53 exactly.
    db_.exec(QStringLiteral("insert into Levels (DLevelName, DRestrictions, DWindows) "
                            "Values (:Level, :Res, :Win)"),
             {{QStringLiteral("Level"), name},
              {QStringLiteral("Res"), double(restrictions)},
              {QStringLiteral("Win"), double(windows)}});
}

void CashierStore::EditLevel(const QString& oldName, const QString& newName, qint64 windows,
                             qint64 restrictions) {
    db_.exec(QStringLiteral("update Levels set "
                            "DLevelName = :L, DRestrictions = :R, DWindows = :W "
                            "where DLevelName = :O"),
             {{QStringLiteral("L"), newName},
              {QStringLiteral("R"), double(restrictions)},
              {QStringLiteral("W"), double(windows)},
              {QStringLiteral("O"), oldName}});
}

void CashierStore::DeleteLevel(const QString& szLevel) {
    db_.exec(QStringLiteral("delete from Levels where DLevelName = :L"),
             {{QStringLiteral("L"), szLevel}});
}

void CashierStore::OpValues(const QString& szLevelName, qint64& restrictions, qint64& windows) {
    // Both masks are zeroed first, so an unknown level yields no restrictions and no hidden
    // windows.
    restrictions = 0;
    windows = 0;
    const auto rows = db_.rows(QStringLiteral("Select * from Levels where DLevelName = :L"),
                               {{QStringLiteral("L"), szLevelName}});
    if (rows.isEmpty())
        return;
    restrictions = readMask(rows.first().value(QStringLiteral("DRestrictions")));
    windows = readMask(rows.first().value(QStringLiteral("DWindows")));
}

QString CashierStore::storedHash(const QString& username, const QString& column) {
    // column is one of this file's own two names, never outside text.
    const auto value = db_.scalar(
        QStringLiteral("Select %1 from Cashier where DUserName = :U").arg(column), {{U, username}});
    // With no row or no value, this returns an empty string, which callers read as no stored hash.
    return value ? value->toString() : QString();
}

LoginResult CashierStore::CheckLogin(const QString& username, const QString& password) {
    LoginResult result;
    // The name is filled in even when the login fails.
    result.Cashier = username;
    const auto cashier = GetCashier(username);
    // An unknown user and a wrong password both leave CanRun false, so the result does not say
    // which one happened.
    if (cashier && verifyPassword(cashier->PasswordHash(), password)) {
        result.CanRun = true;
        result.IsAdmin = cashier->Admin();
    }
    return result;
}

bool CashierStore::CheckPassword(const QString& username, const QString& password) {
    return verifyPassword(storedHash(username, QStringLiteral("DPassword")), password);
}

bool CashierStore::hasUsablePassword(const QString& username) {
    return !storedHash(username, QStringLiteral("DPassword")).isEmpty();
}

bool CashierStore::setPassword(const QString& username, const QString& newPassword) {
    // A whitespace-only password is refused, but an accepted password is hashed exactly as given,
    // untrimmed.
    if (newPassword.trimmed().isEmpty() || !CashierExists(username))
        return false;
    db_.exec(QStringLiteral("update Cashier set DPassword = :P where DUserName = :U"),
             {{QStringLiteral("P"), hashPassword(newPassword)}, {U, username}});
    return true;
}

std::optional<QString> CashierStore::ReminderQuestion(const QString& username) {
    const auto cashier = GetCashier(username);
    if (!cashier)
        return std::nullopt;
    return cashier->HintQuestion();
}

bool CashierStore::CheckHintAnswer(const QString& username, const QString& answer) {
    return verifyHintAnswer(storedHash(username, QStringLiteral("DAnswer")), answer);
}

ReminderOutcome CashierStore::ResetForgottenPassword(const QString& username, const QString& answer,
                                                     const QString& newPassword) {
    // The checks run in this order, so an unknown user is reported before the answer is looked at.
    if (!CashierExists(username))
        return ReminderOutcome::UnknownUser;
    if (!CheckHintAnswer(username, answer))
        return ReminderOutcome::WrongAnswer;
    // The user's existence was checked above, so a false return here means the new password was
    // empty.
    if (!setPassword(username, newPassword))
        return ReminderOutcome::EmptyPassword;
    return ReminderOutcome::PasswordChanged;
}

EditOutcome CashierStore::AddOperator(const TCashier& typed) {
    const QString username = typed.Username().trimmed();
    const QString password = typed.Password().trimmed();
    if (username.isEmpty() || password.isEmpty())
        return EditOutcome::Incomplete;
    if (CashierExists(username))
        return EditOutcome::Duplicate;
    // The name is not taken, so this account's Save inserts a new row holding the trimmed values.
    const auto cashier = AddCashier();
    cashier->setUsername(username);
    cashier->setPassword(password);
    cashier->setLastName(typed.LastName().trimmed());
    cashier->setFirstName(typed.FirstName().trimmed());
    cashier->setEmail(typed.Email().trimmed());
    cashier->setLevel(typed.Level().trimmed());
    cashier->setHintQuestion(typed.HintQuestion().trimmed());
    cashier->setHintAnswer(typed.HintAnswer().trimmed());
    cashier->Save();
    return EditOutcome::Done;
}

EditOutcome CashierStore::AddNewLevel(const QString& name, qint64 windows, qint64 restrictions) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return EditOutcome::Incomplete;
    // Duplicates are matched ignoring case, so "Staff" blocks "staff".
    if (OpLevels().contains(trimmed, Qt::CaseInsensitive))
        return EditOutcome::Duplicate;
    AddLevel(trimmed, windows, restrictions);
    return EditOutcome::Done;
}

EditOutcome CashierStore::ChangeLevel(const QString& oldName, const QString& newName,
                                      qint64 windows, qint64 restrictions) {
    const QString trimmed = newName.trimmed();
    if (trimmed.isEmpty())
        return EditOutcome::Incomplete;
    // Only an empty new name is refused before the update.
    EditLevel(oldName, trimmed, windows, restrictions);
    return EditOutcome::Done;
}

} // namespace lanora::operators
