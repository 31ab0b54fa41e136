#include "desk/cash_book.h"

#include "db/database.h"
#include "desk/journal.h"
#include "platform/money.h"

#include <cmath>

namespace lanora::desk {

namespace {

qint64 signedAmount(const CashEntry& e) {
    const qint64 amount = platform::toCurrency(e.amount);
    return e.type == CashEntry::Type::Expense ? -amount : amount;
}

} // namespace

qint64 cashBookTotal(const QVector<CashEntry>& entries) {
    qint64 total = 0;
    for (const CashEntry& e : entries)
        total += signedAmount(e);
    return total;
}

void recordCashBook(TransactionJournal& journal, const QVector<CashEntry>& entries) {
    // An entry of nothing or less would book money the wrong way round; the book is refused
    // whole, before a row is written. Amounts below the record's four decimals count as 0.
    for (const CashEntry& e : entries)
        if (!std::isfinite(e.amount) || platform::toCurrency(e.amount) <= 0)
            throw CashBookError(QStringLiteral("the amount of \"%1\" must be above 0")
                                    .arg(e.description)
                                    .toStdString());
    db::Database::Transaction book(journal.database());
    for (const CashEntry& e : entries) {
        TClientRecord record;
        record.Desc = recordText(e.description);
        record.Cost = record.Collected = platform::fromCurrency(signedAmount(e));
        journal.SetTransaction(record, e.type == CashEntry::Type::Expense ? op::CashExpense
                                                                          : op::CashIncome);
    }
    book.commit();
}

} // namespace lanora::desk
