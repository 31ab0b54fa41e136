#pragma once

#include "desk/journal.h"
#include "desk/orders.h"
#include "platform/clock.h"
#include "sessions/pricing.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace lanora::server {
class TVornClass;
}
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

class ServerRuntime;
class SystemLog;

// What a session owes when it is settled, each amount rounded to cents.
struct PaymentDue {
    double cost = 0;      // usage price + cafeteria
    double vat = 0;       // on the whole cost, when a VAT percent is set
    double cafeteria = 0; // unpaid orders of the PC
    double total() const { return cost + vat; }
};

// The amounts due for a usage price and a cafeteria amount at vatPercent (0 or less: no VAT).
PaymentDue paymentDue(double price, double cafeteria, double vatPercent);

// What the cashier did not take: negative when more was collected than due.
double remainingDebt(const PaymentDue& due, double collected);

// The journal rows of one payment. The usage row carries the VAT and leaves the cafeteria out,
// so that a member's shortfall on it (cost - collected) is exactly what the member still owes.
struct PaymentRecords {
    TClientRecord usage;
    int usageOperation = op::Usage;
    std::optional<TClientRecord> cafeteria; // only when there was something to pay for
};

// `session` gives user, host, IP, start, end and used minutes; the amounts come from the rest.
PaymentRecords paymentRecords(const TClientRecord& session, const PaymentDue& due, double collected,
                              bool member);

enum class AfterPayment { Nothing, Reboot, Shutdown };

// What the settlement needs from the running server.
struct PaymentDesk {
    PaymentDesk(server::TVornClass& hub_, TransactionJournal& journal_, SystemLog& log_,
                const platform::Clock& clock_, double vatPercent_ = 0, QString operatorName_ = {},
                std::optional<OrderBook> orders_ = std::nullopt, sessions::UsbPricing usb_ = {})
        : hub(hub_), journal(journal_), log(log_), clock(clock_), vatPercent(vatPercent_),
          operatorName(std::move(operatorName_)), orders(std::move(orders_)), usb(usb_) {}

    server::TVornClass& hub;
    TransactionJournal& journal;
    SystemLog& log;
    const platform::Clock& clock;
    double vatPercent = 0;
    QString operatorName;
    // The order book the cafeteria amount comes from and whose lines the payment settles.
    // Without one the hub's cafeteria total is used and no line is marked paid.
    std::optional<OrderBook> orders;
    sessions::UsbPricing usb; // bytes copied to USB media still counted are charged first
};

// The settlement desk of the running server: its order book, VAT and USB pricing.
PaymentDesk paymentDesk(ServerRuntime& rt);

// A PC reported bytes copied to USB media (`report` is the datagram's payload). For a running
// session with USB pricing on, what the bytes counted so far cost is sold at once as a
// "USB File" order line, to the member or to the PC; the payment settles it with the rest.
void chargeUsbReport(const OrderBook& orders, const sessions::UsbPricing& usb,
                     sessions::TVornClient& client, QByteArrayView report);

// Before the payment dialog opens: bytes copied to USB media are charged as an order line,
// the payment is logged and the PC's cafeteria amount is taken. Returns what is due.
PaymentDue beginPayment(PaymentDesk& desk, sessions::TVornClient& client);

// What the payment settled.
struct PaymentResult {
    PaymentDue due;
    PaymentRecords records; // records.usage is what the receipt is printed from
    // The lines the cafeteria amount was made of, as they were before they were marked paid.
    QList<UnpaidOrder> cafeteriaLines;
};

// The operator took `collected` for `due`: the usage (and cafeteria) rows are booked, the
// orders marked paid, the session closed on the PC and freed, then the PC rebooted or shut
// down when asked. The caller prints the receipt from the result.
PaymentResult finishPayment(PaymentDesk& desk, sessions::TVornClient& client, const PaymentDue& due,
                            double collected, AfterPayment after);

// After the payment dialog, whatever the answer: an unreachable PC is drawn again as it stands.
void paymentDialogClosed(sessions::TVornClient& client);

// The whole settlement without the dialog. collected empty: the cashier takes exactly what
// is due. Returns the amounts settled.
PaymentDue settlePayment(PaymentDesk& desk, sessions::TVornClient& client,
                         std::optional<double> collected, AfterPayment after);

} // namespace lanora::desk
