/*
 * Makes, stores, books and prints prepaid tickets kept as `Customers` rows of TicketKind.
 * ticketDesk copies the runtime's settings into a TicketDesk, which sellTicket and
 * generateBulkTickets then use. A desk sale prints first, then stores the row and its journal
 * entry in one transaction. A batch is stored unbooked under a job number from nextTicketJob;
 * ticketBatch reads it back and ticketBatchDocument lays it out. A batch ticket is booked at its
 * first login through paidAtFirstLogin and sellTicketAtFirstUse, which read the marks AddTicket
 * leaves. DeleteUsedTickets purges spent or expired tickets, and shortcutSale hands a function key
 * to sellTicket or to AddMemberTime.
 */
#include "desk/tickets.h"

#include "db/database.h"
#include "db/name_key.h"
#include "desk/journal.h"
#include "desk/members.h"
#include "desk/receipt.h"
#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "sessions/tariffs.h"
#include "settings/settings_store.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlRecord>

#include <algorithm>
#include <cmath>

namespace lanora::desk {

namespace {

// Every user-visible text here goes through the translation table; the literals passed in are
// Latin-1.
QString tx(const char* text) {
    return lang::Translate(QString::fromLatin1(text));
}

// A ticket with this many minutes left or fewer is spent.
constexpr int SpentMinutes = 3;
// Batch codes are never shorter than this.
constexpr int MinBatchCodeLength = 5;

// The `DMemo` marks AddTicket writes; paidAtFirstLogin compares only against SoldAtDeskMemo, so
// any other memo means the sale is still to be booked.
const QString SoldAtDeskMemo = QStringLiteral("1");
const QString BatchMemo = QStringLiteral("0");

// The remain text for the printed ticket: minutesText(30, 0) gives "30", because a bonus of 0 or
// less is left out.
QString minutesText(int minutes, int bonus) {
    return bonus > 0 ? QStringLiteral("%1 + %2 %3").arg(minutes).arg(bonus).arg(tx("Bonus"))
                     : QString::number(minutes);
}

// Start and end are the same moment because a sale plays no time; the cost is rounded to cents and
// collected in full, and Used carries the ticket's minutes. sellTicket calls this inside the
// transaction that stores the ticket.
void bookTicketSale(TransactionJournal& journal, const platform::Clock& clock,
                    const TTicketRecord& ticket) {
    TClientRecord record;
    record.Username = ticket.Username;
    record.Desc = tx("Ticket");
    record.StartAt = clock.now();
    record.EndAt = record.StartAt;
    record.Cost = platform::roundCents(ticket.Cost);
    record.Collected = record.Cost;
    record.Used = ticket.RemainTime;
    journal.SetTransaction(record, op::Ticket);
}

// A missing template and one that cannot be opened throw different messages; the whole file is
// read into memory for fillTicket.
QByteArray readTemplate(const QString& path) {
    QFile source(path);
    if (!source.exists())
        throw MemberError(QStringLiteral("%1: %2").arg(path, tx("No ticket template")));
    if (!source.open(QIODevice::ReadOnly))
        throw MemberError(QStringLiteral("%1: %2").arg(path, source.errorString()));
    return source.readAll();
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
// short write leaves any earlier copy whole and throws with the file's error text.
void writeFilled(const QString& path, const QByteArray& filled) {
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly) || target.write(filled) != filled.size() ||
        !target.commit())
        throw MemberError(QStringLiteral("%1: %2").arg(path, target.errorString()));
}

// Every value placed in the batch page goes through this, so markup characters in a name or
// translation stay text.
QString html(const QString& text) {
    return text.toHtmlEscaped();
}

} // namespace

// DUsedTime starts at 0, the state sellTicketAtFirstUse waits for; an ExpireDate of 0 is stored as
// a NULL double, which DeleteUsedTickets never expires. Only the hash of the password reaches the
// row.
void AddTicket(db::Database& db, const platform::Clock& clock, const TTicketRecord& record,
               bool soldAtDesk) {
    const int custom = 3, prepaid = 0;
    db.exec(
        QStringLiteral("INSERT INTO Customers (DUserName, DPassword, DUsedTime, DRemainTime, "
                       "DCreateDate, DActive, DMemberPrice, DPriceType, DAccountType, "
                       "DMemberType, DExpireDate, DTicketId, DMemo, DDebt, DDiscount, "
                       "DBytesReceived, DBytesSent, DLastUsed, DLastRecv, DLastSent, "
                       "DNameKey) values (:U, :P, 0, :R, :C, :A, :MP, :PT, :AT, :MT, :E, "
                       ":ID, :M, 0, 0, 0, 0, 0, 0, 0, :K)"),
        {
            {QStringLiteral("U"), record.Username},
            {QStringLiteral("P"), hashTicketPassword(record.Password)},
            {QStringLiteral("R"), record.RemainTime},
            {QStringLiteral("C"), clock.now()},
            {QStringLiteral("A"), true},
            {QStringLiteral("MP"), record.Cost},
            {QStringLiteral("PT"), custom},
            {QStringLiteral("AT"), prepaid},
            {QStringLiteral("MT"), TicketKind},
            {QStringLiteral("E"), record.ExpireDate > 0 ? QVariant(record.ExpireDate)
                                                        : QVariant(QMetaType::fromType<double>())},
            {QStringLiteral("ID"), record.Id},
            {QStringLiteral("M"), soldAtDesk ? SoldAtDeskMemo : BatchMemo},
            {QStringLiteral("K"), db::nameKey(record.Username)},
        });
}

// Only TicketKind rows qualify; the memo is trimmed, so a "1" with blanks around it still counts
// as sold at the desk.
bool paidAtFirstLogin(const Member& ticket) {
    return ticket.MemberType == TicketKind && ticket.Memo.trimmed() != SoldAtDeskMemo;
}

bool sellTicketAtFirstUse(db::Database& db, TransactionJournal& journal,
                          const platform::Clock& clock, const Member& ticket) {
    db::Database::Transaction sale(db);
    // The update hits a row only while DUsedTime is 0 or NULL; 0 rows means the ticket is already
    // used or the name is unknown, and the return leaves the transaction uncommitted with no
    // journal row.
    if (db.exec(QStringLiteral("UPDATE Customers set DUsedTime = 1 WHERE DUserName = :User "
                               "and COALESCE(DUsedTime, 0) = 0"),
                {{QStringLiteral("User"), ticket.UserName}}) == 0)
        return false;
    TClientRecord record;
    record.Username = ticket.UserName;
    record.Desc = tx("Ticket");
    record.StartAt = clock.now();
    record.EndAt = record.StartAt;
    record.Cost = ticket.MemberPrice;
    record.Collected = ticket.MemberPrice;
    record.Used = ticket.RemainTime;
    journal.SetTransaction(record, op::Ticket);
    sale.commit();
    return true;
}

// Both deletes share one transaction and their counts are summed. With now at 45210.75 the floor
// is 45210: a ticket expiring 45210 stays, one expiring 45209 goes. A NULL or 0 expiry falls only
// under the minutes rule.
int DeleteUsedTickets(db::Database& db, const platform::Clock& clock) {
    db::Database::Transaction cleaning(db);
    // `DRemainTime` holds the minutes left, kept current by the running session.
    int gone = db.exec(QStringLiteral("delete from Customers where (DMemberType = :T) and "
                                      "(COALESCE(DRemainTime, 0) <= :S)"),
                       {{QStringLiteral("T"), TicketKind}, {QStringLiteral("S"), SpentMinutes}});
    // A login is refused only after the expiry day, so the day itself keeps the ticket.
    gone += db.exec(
        QStringLiteral("delete from Customers where (DMemberType = :T) and "
                       "(DExpireDate is not NULL) and (DExpireDate > 0) and "
                       "(DExpireDate < :DN)"),
        {{QStringLiteral("T"), TicketKind}, {QStringLiteral("DN"), std::floor(clock.now())}});
    cleaning.commit();
    return gone;
}

// The desk holds a copy of the settings taken now; settings changed later reach only desks made
// afterwards.
TicketDesk ticketDesk(ServerRuntime& runtime, DocumentPrinter* printer) {
    const settings::ServerSettings& s = runtime.settingsStore().server();
    TicketDesk desk{runtime.database(), runtime.journal(), runtime.systemLog(),
                    runtime.clock(),    runtime.home(),    runtime.operatorName()};
    desk.prefix = s.TicketPrefix;
    desk.nameLength = s.TicketULen;
    desk.passwordLength = s.TicketPLen;
    desk.expiresAfterDays = s.TicketExpires;
    desk.printerName = s.PrinterInfo.Name;
    desk.currency = runtime.hub().Currency();
    desk.printer = printer;
    return desk;
}

// Each value passes through rtfEscape before replacePlaceholders puts it in; an ExpireDate of 0 or
// less prints as "N/A".
QByteArray fillTicket(const QByteArray& rtfTemplate, const TicketPrint& data) {
    const TTicketRecord& t = data.ticket;
    const QHash<QByteArray, QByteArray> values = {
        {"DATE", rtfEscape(platform::dateToStr(data.now))},
        {"TIME", rtfEscape(platform::timeToStr(data.now))},
        {"EXPIRE",
         rtfEscape(t.ExpireDate > 0 ? platform::dateToStr(t.ExpireDate) : QStringLiteral("N/A"))},
        {"USERNAME", rtfEscape(t.Username)},
        {"PASSWORD", rtfEscape(t.Password)},
        {"COST", rtfEscape(sessions::FormatMoney(t.Cost, data.currency))},
        {"REMAIN", rtfEscape(data.minutesText)},
        {"CASHIER", rtfEscape(data.cashier)},
    };
    return replacePlaceholders(rtfTemplate, values);
}

TTicketRecord sellTicket(TicketDesk& desk, const TicketSale& sale) {
    // The printer choice is checked before anything else, so a sale that must print fails with no
    // log line, no name drawn and no row written.
    if (sale.print && desk.printerName.trimmed().isEmpty())
        throw MemberError(tx("Please select the default printer from Options"));
    if (sale.logged)
        desk.log.Logyaz(QStringLiteral("Ticket"),
                        tx("Ticket") + QStringLiteral(": ") + desk.cashier);
    // A negative bonus counts as 0: 60 minutes with a bonus of -5 make 60, with 15 they make 75.
    const int minutes = sale.minutes + std::max(sale.bonus, 0);
    if (minutes <= 0)
        throw MemberError(tx("A ticket needs more than 0 minutes"));

    TTicketRecord ticket;
    ticket.Username = drawTicketName(desk.db, desk.prefix, desk.nameLength, desk.random);
    ticket.Password = RandomCode(desk.passwordLength, QString(), desk.random);
    ticket.RemainTime = minutes;
    ticket.Cost = sale.price;
    // The expiry is a whole day: on day 45210.4 with 7 days it becomes 45217; 0 days leaves
    // ExpireDate at 0, no expiry.
    if (desk.expiresAfterDays != 0)
        ticket.ExpireDate = std::floor(desk.clock.now()) + desk.expiresAfterDays;

    // The customer's paper comes first: a ticket that could not be printed is never stored.
    if (sale.print) {
        if (desk.printer == nullptr)
            throw MemberError(tx("This server cannot print"));
        TicketPrint page{ticket, minutesText(sale.minutes, sale.bonus), desk.cashier,
                         desk.clock.now(), desk.currency};
        const QByteArray filled =
            fillTicket(readTemplate(desk.home.file(platform::files::TicketRtf)), page);
        writeFilled(desk.home.file(platform::files::TmpTicketRtf), filled);
        QString error;
        if (!desk.printer->print({PrintDocument::Format::Rtf, filled}, desk.printerName, &error))
            throw MemberError(error);
    }

    // The ticket and its sale land together: it is never sold twice nor given away.
    db::Database::Transaction stored(desk.db);
    // soldAtDesk true marks the row as paid, so its first login does not book it again.
    AddTicket(desk.db, desk.clock, ticket, true);
    bookTicketSale(desk.journal, desk.clock, ticket);
    stored.commit();
    return ticket;
}

ShortcutSale shortcutSale(ServerRuntime& runtime, DocumentPrinter* printer, int index,
                          const QString& currentMember) {
    const settings::ServerSettings& s = runtime.settingsStore().server();
    const sessions::TPrepaid package = runtime.tariffs().PrepaidByIndex(index);
    if (!s.SCEnabled || package.Time <= 0)
        return {};
    ShortcutSale sold;
    // Ticket mode ignores currentMember; the sale prints, since TicketSale prints by default, and
    // writes no log line.
    if (s.SCTickets) {
        TicketDesk desk = ticketDesk(runtime, printer);
        TicketSale sale;
        sale.minutes = package.Time;
        sale.bonus = package.Bonus;
        sale.price = package.Cost;
        sale.logged = false;
        sold.ticket = sellTicket(desk, sale);
        return sold;
    }
    if (currentMember.isEmpty())
        return {};
    // The same clamp as in sellTicket; the package cost goes to AddMemberTime as both price and
    // amount collected, and a false result gives an empty sale.
    const int minutes = package.Time + std::max(package.Bonus, 0);
    if (!AddMemberTime(runtime.database(), runtime.journal(), &runtime.hub().VornClients(),
                       currentMember, minutes, package.Cost, package.Cost))
        return {};
    sold.member = currentMember;
    sold.minutes = minutes;
    return sold;
}

// The maximum runs over every Customers row: an empty table gives NULL and so 1, a highest job of
// 7 gives 8. The stored double is truncated to int.
int nextTicketJob(db::Database& db) {
    const auto highest = db.scalar(QStringLiteral("select max(DTicketId) from Customers"));
    return highest && !highest->isNull() ? int(highest->toDouble()) + 1 : 1;
}

QList<TTicketRecord> ticketBatch(db::Database& db, int job) {
    QList<TTicketRecord> batch;
    // Passwords are not selected, so each record's Password stays empty; rows come ordered by
    // name, the order the batch page prints.
    const QList<QSqlRecord> rows = db.rows(
        QStringLiteral("select DUserName, DRemainTime, DExpireDate, DMemberPrice, DTicketId "
                       "from Customers where (DMemberType = :T) and (DTicketId = :ID) "
                       "order by DUserName"),
        {{QStringLiteral("T"), TicketKind}, {QStringLiteral("ID"), job}});
    for (const QSqlRecord& row : rows) {
        TTicketRecord ticket;
        ticket.Username = row.value(0).toString();
        ticket.RemainTime = row.value(1).toInt();
        ticket.ExpireDate = row.value(2).toDouble();
        ticket.Cost = row.value(3).toDouble();
        ticket.Id = row.value(4).toDouble();
        batch.append(ticket);
    }
    return batch;
}

QList<TTicketRecord> generateBulkTickets(TicketDesk& desk, const BulkTickets& batch) {
    if (batch.quantity <= 0 || batch.minutes <= 0)
        throw MemberError(tx("Quantity and remaining time must be above 0"));
    const QString prefix = batch.prefix.isEmpty() ? QStringLiteral("TK") : batch.prefix;
    // Lengths are raised to at least 5: a requested 3 gives 5, an 8 stays 8.
    const int nameLength = std::max(batch.nameLength, MinBatchCodeLength);
    const int passwordLength = std::max(batch.passwordLength, MinBatchCodeLength);

    QList<TTicketRecord> made;
    {
        // An exception from any draw or insert leaves the loop before commit, so the batch is kept
        // whole or not at all.
        db::Database::Transaction stored(desk.db);
        for (int i = 0; i < batch.quantity; ++i) {
            TTicketRecord ticket;
            // Each name is drawn against the rows already inserted, this batch's included.
            ticket.Username = drawTicketName(desk.db, prefix, nameLength, desk.random);
            ticket.Password = RandomCode(passwordLength, QString(), desk.random);
            ticket.RemainTime = batch.minutes;
            // The expiry is taken as given, not counted from today as sellTicket does, and every
            // ticket carries the batch's job number.
            ticket.ExpireDate = batch.expireDate;
            ticket.Cost = batch.amount;
            ticket.Id = batch.job;
            AddTicket(desk.db, desk.clock, ticket, false);
            made.append(ticket);
        }
        stored.commit();
    }
    // The log line follows the commit, so a batch that failed is never logged.
    desk.log.Logyaz(QStringLiteral("Ticket"), tx("Bulk Ticket") +
                                                  QStringLiteral("(%1): ").arg(batch.quantity) +
                                                  desk.cashier);
    return made;
}

// Cards go two to a row. With 3 tickets, index 0 opens the first row and index 1 closes it; index
// 2 opens the second, which the last-ticket test closes with one cell. An empty list gives a table
// with no rows.
PrintDocument ticketBatchDocument(const QString& company, const QList<TTicketRecord>& tickets) {
    constexpr int Columns = 2;
    QString page = QStringLiteral("<html><body><table width=\"100%\" border=\"1\" "
                                  "cellspacing=\"0\" cellpadding=\"10\">");
    for (qsizetype i = 0; i < tickets.size(); ++i) {
        const TTicketRecord& t = tickets.at(i);
        if (i % Columns == 0)
            page += QStringLiteral("<tr>");
        page += QStringLiteral("<td width=\"50%\"><p align=\"center\"><b>%1</b></p>"
                               "<p>%2: <b>%3</b><br>%4: <b>%5</b></p>"
                               "<p>%6 %7.<br>%8: %9</p></td>")
                    .arg(html(company), html(tx("Username")), html(t.Username),
                         html(tx("Password")), html(t.Password), QString::number(t.RemainTime),
                         html(tx("mins")), html(tx("Job ID")), QString::number(qint64(t.Id)));
        if (i % Columns == Columns - 1 || i + 1 == tickets.size())
            page += QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table></body></html>");
    return {PrintDocument::Format::Html, page.toUtf8()};
}

} // namespace lanora::desk
