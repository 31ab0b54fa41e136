/*
 * Settles a PC's session at the desk in two steps. beginPayment charges USB bytes still counted,
 * logs the payment, reloads the cafeteria amount and computes the cents-rounded amount due.
 * finishPayment builds the usage and cafeteria records, writes them together with the paid order
 * lines in one transaction, resets the PC, offers it to the waiting queue, and can reboot or shut
 * it down. settlePayment runs both steps, collecting the full total when no amount is given.
 */
#include "desk/payment.h"

#include "db/database.h"
#include "desk/server_runtime.h"
#include "desk/system_log.h"
#include "lang/translation_table.h"
#include "net/client_data.h"
#include "platform/money.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

namespace lanora::desk {

using enum net::TClientState;

namespace {

// What a USB order line is called.
const QString UsbFileItem = QStringLiteral("USB File");

// The record ends now and stores the used minutes truncated to an int.
TClientRecord sessionRecord(sessions::TVornClient& client, platform::TDateTime now) {
    TClientRecord record;
    record.Username = recordText(client.User());
    record.Hostname = recordText(client.Host());
    record.IP = recordText(client.Ip());
    record.StartAt = client.StartTime();
    record.EndAt = now;
    record.Used = int(client.UsedMinutes());
    return record;
}

// The command goes only to this client's IP, marked as a selected send.
void sendPower(server::TVornClass& hub, sessions::TVornClient& client, net::TCafeCommand command) {
    net::TClientData rec;
    rec.Command = command;
    rec.Info.SendMode = net::smSelected;
    hub.SendData(rec, client.Ip());
}

// Bytes copied to USB media are sold like any order, to the member or to the PC.
void bookUsb(const OrderBook& orders, const sessions::TVornClient& client, double price) {
    if (price <= 0)
        return;
    // A member's bytes go on the member's own account; any other account type is billed to the
    // host.
    const QString owner = client.AccountType() == net::atMember ? client.User() : client.Host();
    orders.AddOrder(owner, UsbFileItem, ordertype::UsbFile, platform::roundCents(price), 1);
}

// Bytes still counted for the session are charged before it is settled.
void chargeUsb(PaymentDesk& desk, sessions::TVornClient& client) {
    if (client.TotalUSBSize() <= 0)
        return;
    const double price = sessions::SettleUsb(client, desk.usb);
    // The counter is cleared once the bytes are priced, so the same bytes are never charged twice.
    // The sale is booked only when the desk has an order book.
    client.setTotalUSBSize(0);
    if (desk.orders)
        bookUsb(*desk.orders, client, price);
}

} // namespace

void chargeUsbReport(const OrderBook& orders, const sessions::UsbPricing& usb,
                     sessions::TVornClient& client, QByteArrayView report) {
    // The report's byte count is priced and then booked through bookUsb, so a price of zero or
    // less books nothing.
    bookUsb(orders, client,
            sessions::ChargeUsbReport(client, sessions::UsbReportBytes(report), usb));
}

// The payment form shows, collects and books cents; anything finer would leave debts of
// fractions. The VAT is that of the cost the form shows.
PaymentDue paymentDue(double price, double cafeteria, double vatPercent) {
    PaymentDue due;
    due.cafeteria = platform::roundCents(cafeteria);
    due.cost = platform::roundCents(price + due.cafeteria);
    // Example: price 3.00, cafeteria 1.50 and VAT 18 give cost 4.50 and VAT 0.81. A VAT percent of
    // zero or less gives VAT 0.
    due.vat = vatPercent > 0 ? platform::roundCents(vatPercent * due.cost / 100.0) : 0;
    return due;
}

double remainingDebt(const PaymentDue& due, double collected) {
    // Negative when more was collected than is due.
    return due.total() - collected;
}

PaymentRecords paymentRecords(const TClientRecord& session, const PaymentDue& due, double collected,
                              bool member) {
    PaymentRecords out;
    out.usage = session;
    out.usage.Desc = recordText(lang::Translate(QStringLiteral("Usage Cost")));
    out.usage.Vat = due.vat;
    // This sum reduces to due.total() minus the cafeteria share. The cafeteria share is booked in
    // its own record, as fully collected.
    out.usage.Cost = remainingDebt(due, collected) + collected - due.cafeteria;
    out.usage.Collected = collected - due.cafeteria;
    out.usage.CafeCost = due.cafeteria;
    out.usageOperation = member ? op::Member : op::Usage;
    // Example: total 5.31, collected 5.31, cafeteria 1.50 give usage Cost 3.81 and Collected 3.81,
    // plus a cafeteria record of 1.50.
    if (due.cafeteria > 0) {
        TClientRecord cafe;
        cafe.Username = session.Username;
        cafe.Hostname = session.Hostname;
        cafe.IP = session.IP;
        cafe.Desc = recordText(lang::Translate(QStringLiteral("Cafeteria Cost")));
        cafe.Cost = due.cafeteria;
        cafe.Collected = due.cafeteria;
        cafe.CafeCost = due.cafeteria;
        out.cafeteria = cafe;
    }
    return out;
}

PaymentDesk paymentDesk(ServerRuntime& rt) {
    const settings::ServerSettings& s = rt.settingsStore().server();
    return {rt.hub(),   rt.journal(),      rt.systemLog(), rt.clock(),
            s.VatValue, rt.operatorName(), orderBook(rt),  sessions::UsbPricing::from(s)};
}

PaymentDue beginPayment(PaymentDesk& desk, sessions::TVornClient& client) {
    chargeUsb(desk, client);
    const QString payment = lang::Translate(QStringLiteral("Payment"));
    desk.log.Logyaz(
        QStringLiteral("Payment"),
        QStringLiteral("%1: %2 [%3: %4]")
            .arg(payment, client.Host(), lang::Translate(QStringLiteral("User")), client.User()));
    // Only the host's unpaid lines count here. Without an order book, the hub's hooks give the
    // total.
    client.setCafeteria(desk.orders ? desk.orders->UnpaidTotal(client.Host())
                                    : desk.hub.hooks().cafeteriaTotal(client.Host()));
    return paymentDue(client.Price(), client.Cafeteria(), desk.vatPercent);
}

PaymentResult finishPayment(PaymentDesk& desk, sessions::TVornClient& client, const PaymentDue& due,
                            double collected, AfterPayment after) {
    PaymentResult result;
    result.due = due;
    const bool member = client.AccountType() == net::atMember;
    result.records = paymentRecords(sessionRecord(client, desk.clock.now()), due,
                                    platform::roundCents(collected), member);
    // The lines are read before MarkPaid runs, because afterwards they are no longer unpaid and
    // the query would return nothing.
    if (desk.orders && due.cafeteria > 0)
        result.cafeteriaLines = desk.orders->UnpaidOrders(client.Host());

    {
        // The rows, the member's debt and the settled orders land together or not at all: a
        // failure leaves the session owing as it did, and paying again books it once.
        db::Database::Transaction booking(desk.journal.database());
        desk.journal.SetTransaction(result.records.usage, result.records.usageOperation);
        if (result.records.cafeteria) {
            desk.journal.SetTransaction(*result.records.cafeteria, op::Cafeteria);
            if (desk.orders)
                desk.orders->MarkPaid(client.Host());
        }
        booking.commit();
    }

    // The PC is reset only after the commit. The amounts are zeroed before the waiting queue is
    // offered the PC, and Paid() is called last.
    client.setPaymentDone(true);
    client.Logout(true);
    client.setAccountType(net::atNull);
    client.setCafeteria(0);
    client.setPrice(0);
    client.setHourPrice(0);
    offerWaitingQueue(desk.hub, client);
    client.Paid();

    const QString byOperator = QStringLiteral(": ") + desk.operatorName;
    if (after == AfterPayment::Reboot) {
        sendPower(desk.hub, client, net::cmReboot);
        desk.log.Logyaz(QStringLiteral("Reboot"),
                        lang::Translate(QStringLiteral("Reboot")) + byOperator);
    } else if (after == AfterPayment::Shutdown) {
        sendPower(desk.hub, client, net::cmShutdown);
        desk.log.Logyaz(QStringLiteral("Shutdown"),
                        lang::Translate(QStringLiteral("Shutdown")) + byOperator);
    }
    paymentDialogClosed(client);
    return result;
}

void paymentDialogClosed(sessions::TVornClient& client) {
    // An unreachable PC keeps its state; writing it again redraws it as it now stands.
    if (client.Status() == csUnreachable)
        client.setStatus(csUnreachable);
}

PaymentDue settlePayment(PaymentDesk& desk, sessions::TVornClient& client,
                         std::optional<double> collected, AfterPayment after) {
    const PaymentDue due = beginPayment(desk, client);
    return finishPayment(desk, client, due, collected.value_or(due.total()), after).due;
}

} // namespace lanora::desk
