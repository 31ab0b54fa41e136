/*
 * Registers the control channel's ticket commands: selling one ticket, making a printable batch,
 * and deleting used tickets. Each handler reads and range-checks the request's fields through
 * ControlRequest, fills a TicketSale or BulkTickets, and hands it to the ticket code with a
 * TicketDesk built from the runtime and printer. A MemberError from that code becomes a
 * ControlError, so the caller gets its message as a command failure. Every ticket made comes back
 * as JSON through ticketJson.
 */
#include "desk/ticket_commands.h"

#include "desk/control_commands.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "desk/tickets.h"
#include "desk/time_dialogs.h"
#include "platform/datetime.h"
#include "settings/settings_store.h"

#include <QJsonArray>
#include <QJsonObject>

namespace lanora::desk {

namespace {

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Longest time one ticket holds: a year.
constexpr qint64 MaxMinutes = 366 * 24 * 60;
// Most tickets one batch makes.
constexpr qint64 MaxBatch = 10000;

// An expiry of 0 or less means none and gives an empty string; otherwise only the date part is
// sent, in ISO year-month-day form.
QJsonObject ticketJson(const TTicketRecord& t) {
    return {{key("user"), t.Username},
            {key("password"), t.Password},
            {key("minutes"), t.RemainTime},
            {key("price"), t.Cost},
            {key("expires"), t.ExpireDate > 0
                                 ? platform::toQDateTime(t.ExpireDate).date().toString(Qt::ISODate)
                                 : QString()},
            {key("job"), qint64(t.Id)}};
}

// What the ticket dialog prices the minutes at: the server's hourly price and rounding, less
// today's percentage.
double ticketPrice(ServerRuntime& rt, int minutes) {
    // Standard pricing is chosen explicitly; totalFor then applies the hourly price, the discount
    // and the rounding to the minutes.
    AddTimeForm form;
    form.FPricingType = net::poStandard;
    form.FHourly = rt.settingsStore().server().HourPrice;
    form.FEkDiscount = dayPercent(rt);
    form.RoundBy = rt.settingsStore().server().RoundBy;
    return form.totalFor(minutes);
}

// One ticket over the counter; the answer carries the name and password the customer needs.
QJsonObject sell(ServerRuntime& rt, DocumentPrinter* printer, const ControlRequest& r) {
    const auto minutesText = r.text(key("minutes"));
    if (!minutesText)
        throw ControlError(QStringLiteral("--minutes is required"));
    TicketSale sale;
    // Minutes outside 1 to MaxMinutes are refused before any ticket is made; with 90 minutes and
    // no --price, the price is ticketPrice(rt, 90).
    sale.minutes = int(r.integer(*minutesText, key("MINUTES"), 1, MaxMinutes));
    const auto price = r.text(key("price"));
    sale.price = price ? r.amount(*price, key("price")) : ticketPrice(rt, sale.minutes);
    sale.print = r.flag(key("print"));
    TicketDesk desk = ticketDesk(rt, printer);
    try {
        return ticketJson(sellTicket(desk, sale));
    } catch (const MemberError& e) {
        throw ControlError(e.message());
    }
}

// A batch for printing. With "pdf" (lanora-ctl --print FILE.pdf) the answer carries the
// batch as a PDF for lanora-ctl to save; with --print alone it goes to the café's printer.
QJsonObject bulk(ServerRuntime& rt, DocumentPrinter* printer, const ControlRequest& r) {
    // Turns a missing field into a ControlError that names the option, such as "--count is
    // required".
    auto required = [&](const char* field) {
        const auto value = r.text(key(field));
        if (!value)
            throw ControlError(QStringLiteral("--%1 is required").arg(key(field)));
        return *value;
    };
    BulkTickets batch;
    batch.quantity = int(r.integer(required("count"), key("count"), 1, MaxBatch));
    batch.minutes = int(r.integer(required("minutes"), key("minutes"), 1, MaxMinutes));
    batch.amount = r.amount(required("price"), key("price"));
    batch.prefix = r.text(key("prefix")).value_or(QString());
    // Lengths are checked only when given, within 5 to 30; otherwise the batch's fields keep the
    // values BulkTickets starts with.
    if (const auto length = r.text(key("user-length")))
        batch.nameLength = int(r.integer(*length, key("user length"), 5, 30));
    if (const auto length = r.text(key("password-length")))
        batch.passwordLength = int(r.integer(*length, key("password length"), 5, 30));
    if (const auto expires = r.text(key("expires"))) {
        const QDate day = r.date(*expires, key("expiry date"));
        batch.expireDate = platform::encodeDate(day.year(), day.month(), day.day());
    }
    db::Database& db = rt.database();
    // An explicit job number must lie within 1 to 2^30; without one, the job comes from
    // nextTicketJob.
    batch.job = r.text(key("job")) ? int(r.integer(*r.text(key("job")), key("job"), 1, 1 << 30))
                                   : nextTicketJob(db);
    // The company setting changes before any ticket is made, so it stays changed even if
    // generation fails afterwards.
    if (const auto company = r.text(key("company")))
        rt.settingsStore().SetCompany(*company);
    const bool toPdf = r.flag(key("pdf"));
    const bool toPrinter = r.flag(key("print"));
    // This is checked before generation, so a print request on a server without a printer stores
    // no tickets.
    if ((toPdf || toPrinter) && printer == nullptr)
        throw ControlError(QStringLiteral("this server cannot print"));

    TicketDesk desk = ticketDesk(rt, printer);
    QList<TTicketRecord> made;
    try {
        made = generateBulkTickets(desk, batch);
    } catch (const MemberError& e) {
        throw ControlError(e.message());
    }
    QJsonArray rows;
    for (const TTicketRecord& t : made)
        rows.append(ticketJson(t));
    QJsonObject answer{{key("job"), batch.job}, {key("tickets"), rows}};

    // The tickets are stored; a failed print leaves them for a print of their own.
    const PrintDocument document = ticketBatchDocument(rt.settingsStore().server().Company, made);
    QString error;
    // With both --pdf and --print set, only the PDF is produced.
    if (toPdf) {
        // An empty result counts as failure. The PDF's bytes travel base64-encoded because the
        // JSON answer holds only text.
        const QByteArray pdf = printer->pdf(document, &error);
        if (pdf.isEmpty())
            answer.insert(key("printError"), error);
        else
            answer.insert(key("pdf"), QString::fromLatin1(pdf.toBase64()));
    } else if (toPrinter) {
        const QString name = rt.settingsStore().server().PrinterInfo.Name;
        if (!printer->print(document, name, &error))
            answer.insert(key("printError"), error);
    }
    return answer;
}

QJsonObject clean(ServerRuntime& rt, const ControlRequest&) {
    // Answers with the count DeleteUsedTickets reports, judged against the runtime's clock.
    return {{key("deleted"), DeleteUsedTickets(rt.database(), rt.clock())}};
}

} // namespace

void addTicketCommands(ControlCommands& table, ServerRuntime& runtime, DocumentPrinter* printer) {
    // The handlers capture this pointer, so the runtime must outlive the table.
    ServerRuntime* rt = &runtime;
    table.add({key("ticket sell"),
               key("--minutes N [--price X] [--print]"),
               0,
               0,
               {key("minutes"), key("price"), key("print")},
               [rt, printer](const ControlRequest& r) { return sell(*rt, printer, r); },
               operators::Right::Ticket});
    table.add({key("tickets bulk"),
               key("--count N --minutes M --price X [--prefix P] [--user-length L] "
                   "[--password-length L] [--expires YYYY-MM-DD] [--company TEXT] [--job J] "
                   "[--print [FILE.pdf]]"),
               0,
               0,
               {key("count"), key("minutes"), key("price"), key("prefix"), key("user-length"),
                key("password-length"), key("expires"), key("company"), key("job"), key("print"),
                key("pdf")},
               [rt, printer](const ControlRequest& r) { return bulk(*rt, printer, r); },
               operators::Right::Ticket});
    table.add({key("tickets clean"),
               key("(deletes the tickets with 3 minutes or less left and the expired ones)"),
               0,
               0,
               {},
               [rt](const ControlRequest& r) { return clean(*rt, r); },
               operators::Right::Ticket});
}

} // namespace lanora::desk
