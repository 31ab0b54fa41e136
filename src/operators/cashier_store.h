#pragma once

#include "operators/cashier.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace lanora::db {
class Database;
}

namespace lanora::operators {

// Outcome of the login dialog's check.
struct LoginResult {
    bool CanRun = false;
    bool IsAdmin = false;
    QString Cashier; // the user name as typed
};

// Outcome of an edit checked the way the options dialog checks it.
enum class EditOutcome {
    Done,
    Incomplete, // a required field is empty after trimming; nothing changed
    Duplicate,  // the name is taken; nothing changed
};

enum class ReminderOutcome {
    PasswordChanged,
    UnknownUser,
    WrongAnswer,   // also an empty answer, or an account without a stored answer
    EmptyPassword, // the new password is empty after trimming
};

// The operator accounts (`Cashier`) and their levels (`Levels`): the server's operator
// operations over the database, and the checks and password handling around them.
class CashierStore {
public:
    // The administrator is the account whose level is exactly this.
    static inline const QString AdminLevel = QStringLiteral("ADMIN");
    // The name the administrator gets on the first start.
    static inline const QString FirstAdminName = QStringLiteral("admin");

    explicit CashierStore(db::Database& db) : db_(db) {}
    CashierStore(const CashierStore&) = delete;
    CashierStore& operator=(const CashierStore&) = delete;

    db::Database& database() const { return db_; }

    // First start: when no administrator exists, creates one named "admin" (or the first free
    // "adminN") without a usable password, which must be set before anyone can log in as it.
    // Gives true when it created the account.
    bool EnsureAdmin();

    // A new empty account bound to this store; nothing is stored until Save.
    std::unique_ptr<TCashier> AddCashier();
    void RemoveCashier(const QString& szName);
    // The user names of every account but the administrator, in table order.
    QStringList GetCashierList();
    int CashierCount();
    bool CashierExists(const QString& szName);
    // The account of that user name; null when there is none.
    std::unique_ptr<TCashier> GetCashier(const QString& name);
    // The (first) administrator account; null when there is none.
    std::unique_ptr<TCashier> GetAdmin();

    QStringList OpLevels();
    void AddLevel(const QString& name, qint64 windows, qint64 restrictions);
    void EditLevel(const QString& oldName, const QString& newName, qint64 windows,
                   qint64 restrictions);
    void DeleteLevel(const QString& szLevel);
    // Both 0 unless the level exists.
    void OpValues(const QString& szLevelName, qint64& restrictions, qint64& windows);

    // The login dialog: the user name exactly as typed, the password checked against its hash.
    LoginResult CheckLogin(const QString& username, const QString& password);
    // True when the account exists and the password is its own (the administrator tab's
    // "current password" question).
    bool CheckPassword(const QString& username, const QString& password);
    bool hasUsablePassword(const QString& username);
    // Gives the account a new password. False (and nothing changes) when the account does not
    // exist or the password is empty after trimming.
    bool setPassword(const QString& username, const QString& newPassword);

    // The password reminder: the hint question of an account; nothing when the name is unknown.
    std::optional<QString> ReminderQuestion(const QString& username);
    // The reminder's answer step: upper-cased and trimmed, compared with the stored answer.
    bool CheckHintAnswer(const QString& username, const QString& answer);
    // The reminder cannot show a password, so after the right answer it sets a new one.
    ReminderOutcome ResetForgottenPassword(const QString& username, const QString& answer,
                                           const QString& newPassword);

    // The operators page's "Add": every field trimmed; user name and password required
    // (Incomplete, no message); an existing user name gives Duplicate ("This username is
    // already exists...").
    EditOutcome AddOperator(const TCashier& typed);
    // The level editor's OK: the trimmed name is required ("Please fill all required fields.");
    // adding a name that differs from an existing one only in letter case gives Duplicate
    // ("Record already exists!"). A rename is not checked against the other names.
    EditOutcome AddNewLevel(const QString& name, qint64 windows, qint64 restrictions);
    EditOutcome ChangeLevel(const QString& oldName, const QString& newName, qint64 windows,
                            qint64 restrictions);

private:
    friend class TCashier;
    std::unique_ptr<TCashier> cashierFrom(const QString& sql, const QString& param,
                                          const QString& value);
    QString storedHash(const QString& username, const QString& column);

    db::Database& db_;
};

} // namespace lanora::operators
