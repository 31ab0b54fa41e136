#pragma once

#include <QString>
#include <QVector>

#include <stdexcept>

namespace lanora::desk {

class TransactionJournal;

// An entry of the cash book dialog, kept in memory until the operator confirms the book.
struct CashEntry {
    enum class Type { Income = 0, Expense = 1 };
    QString description;
    double amount = 0; // always above 0; the type gives the sign
    Type type = Type::Income;
};

class CashBookError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Income minus expenses, in ten-thousandths.
qint64 cashBookTotal(const QVector<CashEntry>& entries);

// Records every entry in list order as one change: income as operation 7 with cost and collected
// the amount, expense as operation 8 with both the negated amount; descriptions cut to the
// record's 30 characters. An amount of 0 or less is refused with CashBookError before anything is
// written; a database failure writes nothing.
void recordCashBook(TransactionJournal& journal, const QVector<CashEntry>& entries);

} // namespace lanora::desk
