#pragma once

#include "platform/clock.h"

#include <QString>

#include <functional>

namespace lanora::db {
class Database;
}

namespace lanora::desk {

// What a caller hands to the transaction recorder. Fields it does not name stay empty or 0.
struct TClientRecord {
    QString Username; // session user: member, ticket, guest name, timer owner
    QString Hostname; // client PC, or the timer or counter owner
    QString IP;
    QString Desc; // fixed words translated by the caller, free texts as typed
    platform::TDateTime StartAt = 0;
    platform::TDateTime EndAt = 0;
    double Vat = 0;       // for the receipt only
    double Cost = 0;      // amount charged
    double Collected = 0; // amount received
    double CafeCost = 0;  // for the receipt only
    int Used = 0;         // minutes
};

// Operation codes of the `Transactions` rows (`DOP`); the reports filter by them.
namespace op {
inline constexpr int AddTime = 0;      // time added to a prepaid session
inline constexpr int Member = 1;       // member money: usage, time sold, debt, collection
inline constexpr int PrepaidLogin = 2; // prepaid login, custom tariffs
inline constexpr int Usage = 3;        // settled session of a non-member
inline constexpr int Cafeteria = 4;    // cafeteria amount paid; OrderBook::MarkPaid counts stock
inline constexpr int CancelPayment = 5;
inline constexpr int Timer = 6; // standalone timer payment
inline constexpr int CashIncome = 7;
inline constexpr int CashExpense = 8; // cost and collected are the negated amount
inline constexpr int Ticket = 9;
} // namespace op

// The work of other parts of the desk that a recorded transaction sets off.
struct JournalHooks {
    // Adds a signed amount to a member's debt; a name that is no member changes nothing.
    // Left empty, the journal's own addMemberDebt does it. Runs inside the booking.
    std::function<void(const QString& name, double amount)> AddMemberDebt;
    // Deletes the saved session of the client PC of that (trimmed) host name, when the server
    // lists one (TVornClients::GetFromHost, then TVornClient::ClearReg). Runs once the booking
    // is committed, never for a booking that was undone.
    std::function<void(const QString& host)> ClearReg = [](const QString&) {};
};

// The transaction journal: one `Transactions` row per movement of money or prepaid time,
// and the side effects the callers rely on.
class TransactionJournal {
public:
    // cashier gives the user name of the operator at the desk when a row is written; every
    // row carries the branch of the server that writes it.
    TransactionJournal(db::Database& db, const platform::Clock& clock,
                       std::function<QString()> cashier, JournalHooks hooks = {},
                       const QString& branch = {});

    // Writes the row; code 1 then moves a shortfall (Cost -
    // Collected, as the row holds them) onto the member's debt and drops the PC's saved
    // session. The row and its debt are one database transaction, nested in the caller's when
    // one is open: a failure throws db::DbError and leaves neither.
    void SetTransaction(const TClientRecord& Client, int Operation);

    // The database the rows go to, for callers that book several rows as one change.
    db::Database& database() { return db_; }
    // The branch the rows are written for, as they hold it.
    const QString& branch() const { return branch_; }

private:
    db::Database& db_;
    const platform::Clock& clock_;
    std::function<QString()> cashier_;
    JournalHooks hooks_;
    QString branch_;
};

// Adds a signed amount to the `DDebt` of the member of that exact user name, at four decimals.
void addMemberDebt(db::Database& db, const QString& name, double amount);

// A branch as the rows hold it: a server without a name writes the empty name, never NULL,
// so that its own lookups find its rows.
QString rowBranch(const QString& branch);

// A text as the record's short strings hold it: in the ANSI code page, at most 30 characters.
QString recordText(const QString& text);

} // namespace lanora::desk
