/*
 * Sells tickets and function-key packages at the window. The constructor installs message-box
 * prompts and an owned Qt printer that setPrinter can replace. sell checks that a printer is
 * named, logs the sale, runs the add-time dialog relabelled "Ticket", builds a desk::TicketSale
 * and passes it to desk::sellTicket, then emits sold. shortcut checks the shortcut settings, the
 * operator's rights and the current member before desk::shortcutSale. MemberError and DbError from
 * the desk end both as one error prompt.
 */
#include "ui/tickets/ticket_sales.h"

#include "db/db_error.h"
#include "desk/members.h"
#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "desk/tickets.h"
#include "desk/time_dialogs.h"
#include "lang/translation_table.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "settings/settings_store.h"
#include "ui/dialog_add_time.h"
#include "ui/qt_document_printer.h"
#include "ui/receipt_printer.h"

#include <QLabel>
#include <QMessageBox>

#include <algorithm>

namespace lanora::ui {

namespace {

using lang::tx;

// The ticket dialog prices time as the counter sells it: packages when the café sells
// prepaid time by packages, else the server's hourly price, rounding and today's percentage.
desk::AddTimeForm ticketForm(desk::ServerRuntime& runtime) {
    const settings::ServerSettings& s = runtime.settingsStore().server();
    desk::AddTimeForm form;
    // DefaultPrepaid chooses package pricing (poCustom); otherwise the standard hourly pricing
    // applies.
    form.FPricingType = s.DefaultPrepaid ? net::poCustom : net::poStandard;
    form.FHourly = s.HourPrice;
    form.FEkDiscount = desk::dayPercent(runtime);
    form.RoundBy = s.RoundBy;
    return form;
}

} // namespace

TicketSales::TicketSales(desk::ServerRuntime& runtime, QWidget* parent)
    : QObject(parent), runtime_(runtime), parent_(parent),
      ownPrinter_(std::make_unique<QtDocumentPrinter>()), printer_(ownPrinter_.get()) {
    // The prompts capture this to use parent_ as the message boxes' parent, and can be replaced
    // whole through setPrompt.
    prompt_.error = [this](const QString& text) {
        QMessageBox::critical(parent_, tx("Error"), text);
    };
    prompt_.inform = [this](const QString& text) {
        QMessageBox::information(parent_, tx("Information"), text);
    };
    prompt_.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
}

TicketSales::~TicketSales() = default;

void TicketSales::sell() {
    // A blank or whitespace-only printer name stops the sale before anything is logged or asked.
    if (runtime_.settingsStore().server().PrinterInfo.Name.trimmed().isEmpty()) {
        prompt_.error(lang::Translate(NoPrinterText));
        return;
    }
    const QString cashier = runtime_.operatorName();
    // The log entry is written before the dialog, so a cancelled dialog still leaves it.
    runtime_.systemLog().Logyaz(QStringLiteral("Ticket"),
                                tx("Ticket") + QStringLiteral(": ") + cashier);
    AddTimeDialog dialog(ticketForm(runtime_), runtime_.tariffs().Prepaids(), QString(),
                         prompt_.error, parent_);
    // The dialog's own caption is "Add Time", in its title and its header.
    dialog.setWindowTitle(tx("Ticket"));
    const QString addTime = lang::Translate(desk::timetexts::AddTimeCaption);
    // Only labels whose text equals the translated caption are replaced, so the header is renamed
    // and other labels are kept.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        if (label->text() == addTime)
            label->setText(tx("Ticket"));
    if (!prompt_.exec(dialog))
        return;
    const desk::TimeAnswer& answer = dialog.answer();
    desk::TicketSale sale;
    sale.logged = false; // the entry above is the sale's
    if (answer.package) {
        sale.minutes = answer.package->Time;
        sale.bonus = answer.package->Bonus;
        sale.price = answer.package->Cost;
    } else {
        // Typed minutes are clamped into int: -5 becomes 0 and 3000000000 becomes the largest int.
        sale.minutes = int(std::clamp<qint64>(answer.minutes, 0, std::numeric_limits<int>::max()));
        sale.price = answer.total;
    }
    // Nothing is sold when there is no time: 0 minutes with no bonus returns here, and a negative
    // bonus never lowers the sum.
    if (sale.minutes + std::max(sale.bonus, 0) <= 0)
        return;
    try {
        desk::TicketDesk desk = desk::ticketDesk(runtime_, printer_);
        const desk::TTicketRecord ticket = desk::sellTicket(desk, sale);
        // sellTicket's returned record gives the name, minutes and cost shown in the signal.
        Q_EMIT sold(soldText(ticket.Username, ticket.RemainTime, ticket.Cost));
    } catch (const desk::MemberError& e) {
        prompt_.error(e.message());
    } catch (const db::DbError& e) {
        prompt_.error(e.message);
    }
}

void TicketSales::shortcut(int index) {
    const settings::ServerSettings& s = runtime_.settingsStore().server();
    // With shortcuts off in the settings, a key does nothing.
    if (!s.SCEnabled)
        return;
    // A key sells what the operator's buttons would: the rights of the two hold for it too.
    if (!allowed_(s.SCTickets ? operators::Right::Ticket : operators::Right::MemberAddTime))
        return;
    // member_ is asked only when keys add time to members; when it is unset or returns an empty
    // name, the key does nothing.
    const QString member = !s.SCTickets && member_ ? member_() : QString();
    if (!s.SCTickets && member.isEmpty())
        return;
    try {
        const desk::ShortcutSale sale = desk::shortcutSale(runtime_, printer_, index, member);
        // A sale with neither a ticket nor a member shows nothing.
        if (sale.ticket) {
            Q_EMIT sold(
                soldText(sale.ticket->Username, sale.ticket->RemainTime, sale.ticket->Cost));
        } else if (!sale.member.isEmpty()) {
            prompt_.inform(tx("Time has been added to selected Member:") +
                           QStringLiteral("\n\n%1: %2 %3\n")
                               .arg(sale.member)
                               .arg(sale.minutes)
                               .arg(tx("minutes")));
        }
    } catch (const desk::MemberError& e) {
        prompt_.error(e.message());
    } catch (const db::DbError& e) {
        prompt_.error(e.message);
    }
}

QString TicketSales::soldText(const QString& user, int minutes, double price) const {
    // The two-string arg fills %1 and %2 at once, then %3, then %4 and %5: user AB12345 with 90
    // minutes gives "Ticket AB12345: 90 minutes, " followed by the price in the hub's currency.
    return QStringLiteral("%1 %2: %3 %4, %5")
        .arg(tx("Ticket"), user)
        .arg(minutes)
        .arg(tx("minutes"), sessions::FormatMoney(price, runtime_.hub().Currency()));
}

} // namespace lanora::ui
