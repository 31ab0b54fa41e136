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
    return platform::fromAnsi(platform::toAnsi(text).left(RecordTextLength));
}

void addMemberDebt(db::Database& db, const QString& name, double amount) {
    // One statement, so the old debt and the new one cannot drift apart between a read and
    // a write; an empty debt counts as 0.
    db.exec(QStringLiteral("update Customers set DDebt = COALESCE(DDebt, 0) + :D "
                           "where (DUserName = :U)"),
            {{QStringLiteral("D"), platform::toCurrency(amount)}, {QStringLiteral("U"), name}});
}

TransactionJournal::TransactionJournal(db::Database& db, const platform::Clock& clock,
                                       std::function<QString()> cashier, JournalHooks hooks)
    : db_(db), clock_(clock), cashier_(std::move(cashier)), hooks_(std::move(hooks)) {
    if (!hooks_.AddMemberDebt)
        hooks_.AddMemberDebt = [&db](const QString& name, double amount) {
            addMemberDebt(db, name, amount);
        };
}

void TransactionJournal::SetTransaction(const TClientRecord& Client, int Operation) {
    const platform::TDateTime now = clock_.now();
    // The record's texts as its short strings hold them, for the row and for the hooks alike.
    TClientRecord record = Client;
    record.Username = recordText(Client.Username);
    record.Hostname = recordText(Client.Hostname);
    record.IP = recordText(Client.IP);
    record.Desc = recordText(Client.Desc);
    db_.exec(QStringLiteral("insert into Transactions "
                            "(DCashier, DUserName, DHostName, DIp, DUsedTime, DDate, DTime, "
                            "DStartTime, DEndTime, DDesc, DCost, DCollected, DOP) "
                            "Values (:DCashier, :DUserName, :DHostName, :DIp, :DUsedTime, "
                            ":DDate, :DTime, :DStartTime, :DEndTime, :DDesc, :DCost, "
                            ":DCollected, :DOP)"),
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
             });

    if (Operation == op::Cafeteria)
        hooks_.DecrementStock(record);

    if (Operation == op::Member) {
        if (record.Collected < record.Cost)
            hooks_.AddMemberDebt(record.Username, record.Cost - record.Collected);
        hooks_.ClearReg(record.Hostname.trimmed());
    }
}

} // namespace lanora::desk
