#pragma once

#include "desk/journal.h"
#include "platform/clock.h"

#include <QString>

#include <optional>

namespace lanora::server {
class TVornClass;
}
namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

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
    server::TVornClass& hub;
    TransactionJournal& journal;
    SystemLog& log;
    const platform::Clock& clock;
    double vatPercent = 0;
    QString operatorName;
};

// Settles the session of the PC: logs the payment, books the usage (and cafeteria) rows,
// closes the session on the PC and frees it, then reboots or shuts the PC down when asked.
// collected empty: the cashier takes exactly what is due. Returns the amounts settled.
PaymentDue settlePayment(PaymentDesk& desk, sessions::TVornClient& client,
                         std::optional<double> collected, AfterPayment after);

} // namespace lanora::desk
