#pragma once

#include "operators/rights.h"

#include <QString>

namespace lanora::operators {

class CashierStore;

// One operator account in memory, with the rights of its level once SetAuth has run.
//
// Secrets never come back from the database: a loaded account has an empty Password and
// HintAnswer and carries only their hashes. Setting Password or HintAnswer gives the clear
// text that the next Save hashes and stores; left empty, Save keeps what is stored.
class TCashier {
public:
    explicit TCashier(CashierStore& server) : FServer(&server) {}

    CashierStore& Server() const { return *FServer; }

    const QString& Username() const { return FUsername; }
    void setUsername(const QString& value) { FUsername = value; }
    const QString& Password() const { return FPassword; }
    void setPassword(const QString& value) { FPassword = value; }
    const QString& LastName() const { return FLastName; }
    void setLastName(const QString& value) { FLastName = value; }
    const QString& FirstName() const { return FFirstName; }
    void setFirstName(const QString& value) { FFirstName = value; }
    const QString& Email() const { return FEmail; }
    void setEmail(const QString& value) { FEmail = value; }
    const QString& Level() const { return FLevel; }
    void setLevel(const QString& value) { FLevel = value; }
    const QString& HintQuestion() const { return FHint; }
    void setHintQuestion(const QString& value) { FHint = value; }
    const QString& HintAnswer() const { return FAnswer; }
    void setHintAnswer(const QString& value) { FAnswer = value; }
    bool Admin() const { return FAdmin; }
    void setAdmin(bool value) { FAdmin = value; }

    // The stored hashes as last loaded or saved; empty when there is none.
    const QString& PasswordHash() const { return FPasswordHash; }
    const QString& AnswerHash() const { return FAnswerHash; }
    bool HasUsablePassword() const { return !FPasswordHash.isEmpty(); }

    // Stores the account: updated when an account of this user name exists, inserted
    // otherwise. The clear texts given are hashed and then forgotten.
    void Save();
    // Stores the administrator: updates the account named szOld when there is one (so the
    // administrator can be renamed), inserts otherwise. The level is always "ADMIN".
    void SaveAdmin(const QString& szOld);
    // Loads the rights of the account's level: none for the administrator; the level's masks
    // when its row exists; unchanged when it does not.
    void SetAuth();

    bool Denied(Right right) const { return FRestrictionData[std::size_t(right)] != 0; }
    bool Hidden(Window window) const { return FWinData[std::size_t(window)] != 0; }
    const TRestrictionData& RestrictionData() const { return FRestrictionData; }
    const TWindowsData& WinData() const { return FWinData; }

    // One property per right and per window, named as in the level editor's lists.
#define LANORA_RIGHT_PROPERTY(bit, name, caption)                                                  \
    bool name() const {                                                                            \
        return Denied(Right::name);                                                                \
    }
    LANORA_RIGHTS(LANORA_RIGHT_PROPERTY)
#undef LANORA_RIGHT_PROPERTY
#define LANORA_WINDOW_PROPERTY(bit, name, caption)                                                 \
    bool name() const {                                                                            \
        return Hidden(Window::name);                                                               \
    }
    LANORA_WINDOWS(LANORA_WINDOW_PROPERTY)
#undef LANORA_WINDOW_PROPERTY

private:
    friend class CashierStore;

    void store(const QString& whereName, bool update);

    CashierStore* FServer;
    QString FHint;
    QString FPassword;
    QString FLastName;
    QString FFirstName;
    QString FUsername;
    QString FLevel;
    QString FAnswer;
    QString FEmail;
    bool FAdmin = false;
    TRestrictionData FRestrictionData{};
    TWindowsData FWinData{};
    QString FPasswordHash;
    QString FAnswerHash;
};

} // namespace lanora::operators
