#pragma once

#include "desk/payment.h"
#include "net/payloads.h"

#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>

namespace lanora::sessions {
class TVornClient;
}

namespace lanora::ui {

// What the payment dialog starts with besides the session.
struct PaymentOptions {
    double vatPercent = 0;      // VatValue
    bool printReceipt = false;  // AutoPrint
    bool receiptAllowed = true; // the operator may print receipts
    bool reboot = false;        // RebootOn
    bool shutdown = false;      // ShutDownOn
    QString today;              // the date shown under the amount
};

// Who pays, as the dialog shows it: a PC's session, or an owner of cafeteria orders.
struct PaymentSubject {
    QString name; // in the caption
    QString user;
    QString start; // the start time, or what stands for it
    QString used;  // the used time
    QString bytesReceived;
    QString bytesSent;
    bool pc = true; // a PC can be rebooted or shut down afterwards
};

// A PC's session as the dialog shows it.
PaymentSubject paymentSubject(sessions::TVornClient& client);

// The end of a session: what it cost, what the cashier takes and what is left owing, with
// the receipt and what the PC does afterwards.
class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    PaymentDialog(sessions::TVornClient& client, const desk::PaymentDue& due,
                  const net::TCurrencyInfo& currency, const PaymentOptions& options,
                  QWidget* parent = nullptr);
    PaymentDialog(const PaymentSubject& subject, const desk::PaymentDue& due,
                  const net::TCurrencyInfo& currency, const PaymentOptions& options,
                  QWidget* parent = nullptr);

    QLineEdit& collectEdit() { return *collect_; }
    QCheckBox& printReceipt() { return *print_; }
    QCheckBox& rebootClient() { return *reboot_; }
    QCheckBox& shutdownClient() { return *shutdown_; }
    QString remainingDebtText() const { return remain_->text(); }
    QString headerText() const { return header_->text(); }
    QString vatCaption() const { return vatCaption_->text(); }
    // The value label of a row by its caption ("User", "Usage Cost", ...).
    QString value(const QString& caption) const;

    double collected() const;
    double remainingDebt() const;
    desk::AfterPayment after() const;

private:
    QLabel* addRow(const QString& caption, const QString& value); // the caption's label
    void recompute();

    desk::PaymentDue due_;
    const net::TCurrencyInfo& currency_;
    QLabel* header_;
    QLabel* vatCaption_ = nullptr;
    QLineEdit* collect_;
    QLabel* remain_;
    QCheckBox* print_;
    QCheckBox* reboot_;
    QCheckBox* shutdown_;
    QGridLayout* grid_;
    QHash<QString, QLabel*> values_;
};

} // namespace lanora::ui
