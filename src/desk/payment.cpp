#include "desk/payment.h"

#include "desk/system_log.h"
#include "net/client_data.h"
#include "server/vorn_class.h"
#include "sessions/vorn_client.h"

#include <cmath>

namespace lanora::desk {

namespace {

constexpr int stUnreachable = 4; // the PC stopped answering

// The payment form shows and books cents; anything finer would leave debts of fractions.
double cents(double amount) {
    return std::round(amount * 100.0) / 100.0;
}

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

void sendPower(server::TVornClass& hub, sessions::TVornClient& client, net::TCafeCommand command) {
    net::TClientData rec;
    rec.Command = command;
    rec.Info.SendMode = net::smSelected;
    hub.SendData(rec, client.Ip());
}

} // namespace

PaymentDue paymentDue(double price, double cafeteria, double vatPercent) {
    PaymentDue due;
    due.cafeteria = cafeteria;
    due.vat = vatPercent > 0 ? cents(vatPercent * (cafeteria + price) / 100.0) : 0;
    due.cost = cents(price + cafeteria);
    return due;
}

double remainingDebt(const PaymentDue& due, double collected) {
    return due.total() - collected;
}

PaymentRecords paymentRecords(const TClientRecord& session, const PaymentDue& due, double collected,
                              bool member) {
    PaymentRecords out;
    out.usage = session;
    out.usage.Desc = recordText(QStringLiteral("Usage Cost"));
    out.usage.Vat = due.vat;
    out.usage.Cost = remainingDebt(due, collected) + collected - due.cafeteria;
    out.usage.Collected = collected - due.cafeteria;
    out.usage.CafeCost = due.cafeteria;
    out.usageOperation = member ? op::Member : op::Usage;
    if (due.cafeteria > 0) {
        TClientRecord cafe;
        cafe.Username = session.Username;
        cafe.Hostname = session.Hostname;
        cafe.IP = session.IP;
        cafe.Desc = recordText(QStringLiteral("Cafeteria Cost"));
        cafe.Cost = due.cafeteria;
        cafe.Collected = due.cafeteria;
        cafe.CafeCost = due.cafeteria;
        out.cafeteria = cafe;
    }
    return out;
}

PaymentDue settlePayment(PaymentDesk& desk, sessions::TVornClient& client,
                         std::optional<double> collected, AfterPayment after) {
    desk.log.Logyaz(QStringLiteral("Payment"), QStringLiteral("%1: %2 [%3: %4]")
                                                   .arg(QStringLiteral("Payment"), client.Host(),
                                                        QStringLiteral("User"), client.User()));
    client.setCafeteria(desk.hub.hooks().cafeteriaTotal(client.Host()));
    const PaymentDue due = paymentDue(client.Price(), client.Cafeteria(), desk.vatPercent);
    const double taken = collected.value_or(due.total());

    const bool member = client.AccountType() == net::atMember;
    const PaymentRecords records =
        paymentRecords(sessionRecord(client, desk.clock.now()), due, taken, member);
    desk.journal.SetTransaction(records.usage, records.usageOperation);
    if (records.cafeteria)
        desk.journal.SetTransaction(*records.cafeteria, op::Cafeteria);

    client.setPaymentDone(true);
    client.Logout(true);
    client.setAccountType(net::atNull);
    client.setCafeteria(0);
    client.setPrice(0);
    client.setHourPrice(0);
    client.Paid();

    const QString byOperator = QStringLiteral(": ") + desk.operatorName;
    if (after == AfterPayment::Reboot) {
        sendPower(desk.hub, client, net::cmReboot);
        desk.log.Logyaz(QStringLiteral("Reboot"), QStringLiteral("Reboot") + byOperator);
    } else if (after == AfterPayment::Shutdown) {
        sendPower(desk.hub, client, net::cmShutdown);
        desk.log.Logyaz(QStringLiteral("Shutdown"), QStringLiteral("Shutdown") + byOperator);
    }
    // An unreachable PC keeps its state; writing it again redraws it as settled.
    if (client.Status() == stUnreachable)
        client.setStatus(stUnreachable);
    return due;
}

} // namespace lanora::desk
