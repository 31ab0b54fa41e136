#pragma once

#include "desk/document_printer.h"
#include "desk/ticket_codes.h"
#include "net/payloads.h"
#include "platform/clock.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace lanora::db {
class Database;
}

namespace lanora::desk {

class ServerRuntime;
class SystemLog;
class TransactionJournal;
struct Member;

// A ticket as it is made, before it is stored; the password is known only now.
struct TTicketRecord {
    QString Username;
    QString Password;
    int RemainTime = 0;                 // minutes
    platform::TDateTime ExpireDate = 0; // 0: none
    double Cost = 0;                    // stored in `DMemberPrice`
    double Id = 0;                      // the batch number, stored in `DTicketId`; 0 for one ticket
};

// Inserts the ticket's `Customers` row: a custom-priced prepaid account of the ticket's
// minutes, its password kept as a member password is. soldAtDesk marks it ("1" in `DMemo`)
// as paid when sold; a batch ticket ("0") is paid at its first login.
void AddTicket(db::Database& db, const platform::Clock& clock, const TTicketRecord& record,
               bool soldAtDesk);

// Whether the ticket's first login is its sale: tickets sold at the desk were booked then.
bool paidAtFirstLogin(const Member& ticket);

// The sale of such a ticket at its first login: the "Ticket" row and the ticket marked used,
// together. The mark is one conditional update, so of two servers logging the ticket in at
// once only one books the sale; false for the one that found it already used.
bool sellTicketAtFirstUse(db::Database& db, TransactionJournal& journal,
                          const platform::Clock& clock, const Member& ticket);

// Removes the tickets with 3 minutes or less left and those whose expiry day has passed (the
// day itself still logs in); gives how many rows went. Members are never touched.
int DeleteUsedTickets(db::Database& db, const platform::Clock& clock);

// Everything the desk needs to make, book and print tickets.
struct TicketDesk {
    TicketDesk(db::Database& db, TransactionJournal& journal, SystemLog& log,
               const platform::Clock& clock, platform::HomeFolder home, QString cashier)
        : db(db), journal(journal), log(log), clock(clock), home(std::move(home)),
          cashier(std::move(cashier)) {}

    db::Database& db;
    TransactionJournal& journal;
    SystemLog& log;
    const platform::Clock& clock;
    platform::HomeFolder home;
    QString cashier;
    QString prefix = QStringLiteral("TK"); // `TicketPrefix`
    int nameLength = 5;                    // `TicketULen`
    int passwordLength = 5;                // `TicketPLen`
    int expiresAfterDays = 0;              // `TicketExpires`; 0: never
    QString printerName;                   // the receipt printer
    net::TCurrencyInfo currency;
    DocumentPrinter* printer = nullptr; // none: nothing can be printed
    TicketRandom random = systemTicketRandom();
};
TicketDesk ticketDesk(ServerRuntime& runtime, DocumentPrinter* printer);

// One ticket sold over the counter.
struct TicketSale {
    int minutes = 0;
    int bonus = 0; // minutes a prepaid package gives on top
    double price = 0;
    bool print = true;  // the window always prints; the command line may leave the paper out
    bool logged = true; // the "Ticket" log entry; a sale by a function key writes none
};

// What the filled template shows; the ticket's values and the sale's.
struct TicketPrint {
    TTicketRecord ticket;
    QString minutesText; // "60", or "60 + 15 Bonus"
    QString cashier;
    platform::TDateTime now = 0;
    net::TCurrencyInfo currency;
};

// The template with "%DATE%", "%TIME%", "%EXPIRE%", "%USERNAME%", "%PASSWORD%", "%COST%",
// "%REMAIN%" and "%CASHIER%" replaced wherever they stand; replaced values are not searched
// again.
QByteArray fillTicket(const QByteArray& rtfTemplate, const TicketPrint& data);

// Sells one ticket: "Data/ticket.rtf" filled into "Data/tmpticket.rtf" and printed first, then
// the ticket row and its "Ticket" row (code 9) in one database transaction. A ticket that
// cannot be printed is not stored. Throws MemberError with the reason (no printer chosen, no
// minutes, no template, a print failure), or db::DbError.
TTicketRecord sellTicket(TicketDesk& desk, const TicketSale& sale);

// What a function key sold: a ticket, or a package's minutes added to a member.
struct ShortcutSale {
    std::optional<TTicketRecord> ticket;
    QString member; // who got the minutes
    int minutes = 0;
};

// Keys F1 to F12 sell the prepaid package of index 0 to 11, only while "Enable Shortcuts"
// (`SCEnabled`) is on: in the "Tickets" mode (`SCTickets`) as a ticket without asking (printed,
// stored, booked), else as the package's minutes and bonus added to currentMember at the
// package's cost, all of it taken. A package of 0 minutes, an index outside the list or no
// current member does nothing. Throws MemberError as sellTicket does.
ShortcutSale shortcutSale(ServerRuntime& runtime, DocumentPrinter* printer, int index,
                          const QString& currentMember);

// A batch of tickets for printing.
struct BulkTickets {
    int quantity = 0;
    int minutes = 0;
    int nameLength = 5;     // never below 5
    int passwordLength = 5; // never below 5
    QString prefix;         // empty: "TK"
    platform::TDateTime expireDate = 0;
    double amount = 0; // what one ticket sells for, booked at its first login
    int job = 1;       // the batch number
};

// The job number after the highest batch stored: a batch of its own.
int nextTicketJob(db::Database& db);

// The stored tickets of a batch, by name. Their passwords are stored only as hashes, so the
// records come back without them.
QList<TTicketRecord> ticketBatch(db::Database& db, int job);

// Makes the batch in one database transaction (all tickets or none) and logs it. Throws
// MemberError for a quantity or minutes of 0 or less.
QList<TTicketRecord> generateBulkTickets(TicketDesk& desk, const BulkTickets& batch);

// The printable batch: one card per ticket with the company, "Username", "Password", the
// minutes as "60 mins." and "Job ID: 3".
PrintDocument ticketBatchDocument(const QString& company, const QList<TTicketRecord>& tickets);

} // namespace lanora::desk
