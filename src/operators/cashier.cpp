/*
 * Stores a TCashier account and loads the rights of its level. Save and SaveAdmin both go through
 * store. store hashes any new clear-text secrets, updates or inserts the Cashier row, then reads
 * back the stored hashes and clears the clear texts. SetAuth fills the restriction and window
 * masks from the account's Levels row.
 */
#include "operators/cashier.h"

#include "db/database.h"
#include "operators/cashier_store.h"
#include "operators/password_hash.h"

namespace lanora::operators {

namespace {

// A NULL text parameter: the statements keep the stored hash when no new secret is given.
QVariant hashOrNull(const QString& hash) {
    // The NULL is typed as a string. In an update, COALESCE then keeps the stored column; in an
    // insert, NULL itself is stored.
    return hash.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(hash);
}

} // namespace

void TCashier::Save() {
    // The account is looked up under its current name, so Save never renames.
    store(FUsername, Server().CashierExists(FUsername));
}

void TCashier::SaveAdmin(const QString& szOld) {
    // The level is forced before storing, and the row is matched by szOld, so the user name can
    // change in the same call.
    FLevel = CashierStore::AdminLevel;
    FAdmin = true;
    store(szOld, Server().CashierExists(szOld));
}

void TCashier::store(const QString& whereName, bool update) {
    const QString passwordHash = FPassword.isEmpty() ? QString() : hashPassword(FPassword);
    // The answer is hashed even when it is empty; the stored answer is kept only when this hash
    // comes back empty.
    const QString answerHash = hashHintAnswer(FAnswer);
    db::Params params{
        {QStringLiteral("U"), FUsername},
        {QStringLiteral("P"), hashOrNull(passwordHash)},
        {QStringLiteral("L"), FLastName},
        {QStringLiteral("F"), FFirstName},
        {QStringLiteral("Level"), FLevel},
        {QStringLiteral("Q"), FHint},
        {QStringLiteral("A"), hashOrNull(answerHash)},
        {QStringLiteral("Email"), FEmail},
    };
    db::Database& db = Server().database();
    if (update) {
        // UOLD selects the row while :U sets the new name, which is how a rename happens.
        params.insert(QStringLiteral("UOLD"), whereName);
        db.exec(QStringLiteral("update Cashier set "
                               "DUserName = :U, DPassword = COALESCE(:P, DPassword), "
                               "DLastName = :L, DFirstName = :F, DLevelName = :Level, "
                               "DQuestion = :Q, DAnswer = COALESCE(:A, DAnswer), DEmail = :Email "
                               "where (DUserName = :UOLD)"),
                params);
    } else {
        db.exec(QStringLiteral("insert into Cashier "
                               "(DUserName, DPassword, DLastName, DFirstName, "
                               "DLevelName, DQuestion, DAnswer, DEmail) "
                               "Values (:U, :P, :L, :F, :Level, :Q, :A, :Email)"),
                params);
    }
    // What is stored now; the clear texts are not kept beyond this point.
    FPasswordHash = Server().storedHash(FUsername, QStringLiteral("DPassword"));
    FAnswerHash = Server().storedHash(FUsername, QStringLiteral("DAnswer"));
    FPassword.clear();
    FAnswer.clear();
}

void TCashier::SetAuth() {
    if (FAdmin) {
        // An administrator has every entry zero, so Denied and Hidden return false for everything.
        FRestrictionData.fill(0);
        FWinData.fill(0);
        return;
    }
    const auto rows =
        Server().database().rows(QStringLiteral("select * from Levels where DLevelName = :L"),
                                 {{QStringLiteral("L"), FLevel}});
    // An unknown level leaves the masks from any earlier call unchanged.
    if (rows.isEmpty())
        return;
    FRestrictionData =
        decodeRestrictions(readMask(rows.first().value(QStringLiteral("DRestrictions"))));
    FWinData = decodeWindows(readMask(rows.first().value(QStringLiteral("DWindows"))));
}

} // namespace lanora::operators
