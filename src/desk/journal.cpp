/*
 * Writes the rows of the Transactions table. SetTransaction shortens the record's texts and
 * inserts one row inside a database transaction. For member operations it also moves any shortfall
 * onto the member's debt through a hook, and queues the PC's saved session for deletion once the
 * booking commits. When no debt hook is given, the free function addMemberDebt is used.
 */
#include "desk/journal.h"

#include "db/database.h"
#include "platform/ansi.h"
#include "platform/money.h"

#include <cmath>

namespace lanora::desk {

namespace {

constexpr int RecordTextLength = 30;

} // namespace

QString recordText(const QString& text) {
    // The cut is made on the encoded bytes and then decoded again, so the text keeps at most 30
    // bytes of its ANSI form.
    return platform::fromAnsi(platform::toAnsi(text).left(RecordTextLength));
}

QString rowBranch(const QString& branch) {
    // A null QString would bind as SQL NULL; the literal is an empty string that is not null.
    return branch.isNull() ? QStringLiteral("") : branch;
}

void addMemberDebt(db::Database& db, const QString& name, double amount) {
    // One statement, so the old debt and the new one cannot drift apart between a read and
    // a write; an empty debt counts as 0.
    db.exec(QStringLiteral("update Customers set DDebt = COALESCE(DDebt, 0) + :D "
                           "where (DUserName = :U)"),
            {{QStringLiteral("D"), platform::toCurrency(amount)}, {QStringLiteral("U"), name}});
}

TransactionJournal::TransactionJournal(db::Database& db, const platform::Clock& clock,
                                       std::function<QString()> cashier, JournalHooks hooks,
                                       const QString& branch)
    : db_(db), clock_(clock), cashier_(std::move(cashier)), hooks_(std::move(hooks)),
      branch_(rowBranch(branch)) {
    if (!hooks_.AddMemberDebt)
        hooks_.AddMemberDebt = [&db](const QString& name, double amount) {
            addMemberDebt(db, name, amount);
        };
}

void TransactionJournal::SetTransaction(const TClientRecord& Client, int Operation) {
    // One reading of the clock serves both the date and the time column (the date is its floor),
    // so the two cannot fall on different days.
    const platform::TDateTime now = clock_.now();
    // The record's texts as its short strings hold them, for the row and for the hooks alike.
    TClientRecord record = Client;
    record.Username = recordText(Client.Username);
    record.Hostname = recordText(Client.Hostname);
    record.IP = recordText(Client.IP);
    record.Desc = recordText(Client.Desc);
    db::Database::Transaction booking(db_);
    db_.exec(QStringLiteral("insert into Transactions "
                            "(DCashier, DUserName, DHostName, DIp, DUsedTime, DDate, DTime, "
                            "DStartTime, DEndTime, DDesc, DCost, DCollected, DOP, DBranch) "
                            "Values (:DCashier, :DUserName, :DHostName, :DIp, :DUsedTime, "
                            ":DDate, :DTime, :DStartTime, :DEndTime, :DDesc, :DCost, "
                            ":DCollected, :DOP, :DBranch)"),
             {
                 {QStringLiteral("DCashier"), cashier_()},
                 {QStringLiteral("DUserName"), record.Username},
                 {QStringLiteral("DHostName"), record.Hostname},
                 {QStringLiteral("DIp"), record.IP},
                 {QStringLiteral("DUsedTime"), record.Used},
                 {QStringLiteral("DDate"), std::floor(now)},
                 {QStringLiteral("DTime"), now},
                 {QStringLiteral("DStartTime"), record.StartAt},
                 {QStringLiteral("DEndTime"), record.EndAt},
                 {QStringLiteral("DDesc"), record.Desc},
                 {QStringLiteral("DCost"), platform::toCurrency(record.Cost)},
                 {QStringLiteral("DCollected"), platform::toCurrency(record.Collected)},
                 {QStringLiteral("DOP"), Operation},
                 {QStringLiteral("DBranch"), branch_},
             });

    if (Operation == op::Member) {
        // The debt grows by exactly what the row shows as not collected.
        const qint64 shortfall =
            platform::toCurrency(record.Cost) - platform::toCurrency(record.Collected);
        // Both amounts are converted before subtracting, so the debt matches the rounded row: Cost
        // 5 and Collected 3 give a shortfall worth 2, while overpaying gives a negative shortfall,
        // which is skipped.
        if (shortfall > 0)
            hooks_.AddMemberDebt(record.Username, platform::fromCurrency(shortfall));
        // ClearReg and the trimmed host are copied into the callback, so it can run after this
        // function returns; a booking that is rolled back never calls it.
        db_.afterCommit(
            [clear = hooks_.ClearReg, host = record.Hostname.trimmed()] { clear(host); });
    }
    // The row and the debt update become visible together here; an exception from either exec
    // leaves this line unreached.
    booking.commit();
}

} // namespace lanora::desk
