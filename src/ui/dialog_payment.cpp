/*
 * Builds the payment dialog that ends a session: the total in large type, a grid of caption and
 * value rows, an edit for the amount collected, the remaining debt, and boxes for the receipt and
 * for rebooting or shutting down the PC. The client constructor only turns the client into a
 * PaymentSubject and delegates to the subject constructor, which does all the building. Rows go
 * through addRow, which appends them to grid_ and files each value label under its caption for
 * value(). Each change of the collect edit runs recompute, which asks desk::remainingDebt what is
 * left after the collected amount.
 */
#include "ui/dialog_payment.h"

#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "sessions/price_format.h"
#include "sessions/time_text.h"
#include "sessions/vorn_client.h"
#include "ui/time_dialog_fields.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

QString shown(const QString& value) {
    // The prefix goes on the value column. value() returns the text with this prefix, e.g. ":
    // 12:30".
    return QStringLiteral(":  ") + value;
}

} // namespace

PaymentSubject paymentSubject(sessions::TVornClient& client) {
    // The start time shows hours and minutes only. Used minutes are cut to int before GetAsTime
    // formats them.
    return {client.Host(),
            client.User(),
            platform::toQDateTime(client.StartTime()).toString(QStringLiteral("hh:mm")),
            sessions::GetAsTime(int(client.UsedMinutes())),
            client.BytesReceivedStr(),
            client.BytesSentStr(),
            true};
}

PaymentDialog::PaymentDialog(sessions::TVornClient& client, const desk::PaymentDue& due,
                             const net::TCurrencyInfo& currency, const PaymentOptions& options,
                             QWidget* parent)
    : PaymentDialog(paymentSubject(client), due, currency, options, parent) {}

PaymentDialog::PaymentDialog(const PaymentSubject& subject, const desk::PaymentDue& due,
                             const net::TCurrencyInfo& currency, const PaymentOptions& options,
                             QWidget* parent)
    : QDialog(parent), due_(due), currency_(currency), header_(new QLabel(this)),
      collect_(new QLineEdit(this)), remain_(new QLabel(this)),
      print_(new QCheckBox(tx("Print Receipt"), this)),
      reboot_(new QCheckBox(tx("Reboot Client"), this)),
      shutdown_(new QCheckBox(tx("Shutdown Client"), this)), grid_(new QGridLayout) {
    setWindowTitle(QStringLiteral("%1: %2").arg(tx("Payment"), subject.name));

    header_->setText(sessions::FormatMoney(due.total(), currency));
    QFont big = header_->font();
    big.setBold(true);
    // The header's own point size is doubled, e.g. 9 pt becomes 18 pt.
    big.setPointSizeF(big.pointSizeF() * 2);
    header_->setFont(big);
    header_->setAlignment(Qt::AlignCenter);
    auto* date = new QLabel(options.today, this);
    date->setAlignment(Qt::AlignCenter);

    // due.cost includes the cafeteria part. For example, cost 12.50 with cafeteria 4.00 shows a
    // usage cost of 8.50.
    const double usage = due.cost - due.cafeteria;
    addRow(tx("User"), subject.user);
    addRow(tx("Start Time"), subject.start);
    addRow(tx("Used Time"), subject.used);
    addRow(tx("Usage Cost"), sessions::FormatMoney(usage, currency));
    addRow(tx("Cafeteria"), sessions::FormatMoney(due.cafeteria, currency));
    // Byte counts exist only for a PC session, so they are not shown for cafeteria owners.
    if (subject.pc) {
        addRow(tx("Bytes Received"), subject.bytesReceived);
        addRow(tx("Bytes Sent"), subject.bytesSent);
    }
    // addRow returns the caption label, so the caption can show the percent while value() still
    // finds the row under the plain "VAT" caption.
    vatCaption_ = addRow(tx("VAT"), sessions::FormatMoney(due.vat, currency));
    if (options.vatPercent > 0)
        vatCaption_->setText(QStringLiteral("%1 %2%").arg(tx("VAT")).arg(options.vatPercent));

    collect_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,9}([.,]\\d{0,2})?")), collect_));
    // The edit is filled with the full total, so pressing OK without typing collects everything.
    collect_->setText(amountText(due.total()));
    remain_->setFrameShape(QFrame::StyledPanel);
    // The collect and debt rows follow whatever addRow placed, so their rows shift depending on
    // whether the byte rows were added.
    const int row = grid_->rowCount();
    grid_->addWidget(new QLabel(tx("Total Collect:"), this), row, 0);
    grid_->addWidget(collect_, row, 1);
    grid_->addWidget(new QLabel(tx("Remaining Debt:"), this), row + 1, 0);
    grid_->addWidget(remain_, row + 1, 1);

    print_->setChecked(options.printReceipt);
    print_->setVisible(options.receiptAllowed);
    // When receipts are not allowed, the box is hidden and unchecked even if printReceipt asked
    // for one.
    if (!options.receiptAllowed)
        print_->setChecked(false);
    reboot_->setChecked(options.reboot);
    // If both options are set, reboot wins: shutdown starts checked only without reboot.
    shutdown_->setChecked(options.shutdown && !options.reboot);
    // A non-PC subject has nothing to reboot or shut down, so both boxes are cleared and hidden.
    if (!subject.pc) {
        reboot_->setChecked(false);
        shutdown_->setChecked(false);
        reboot_->hide();
        shutdown_->hide();
    }
    // The PC can do one of the two after the payment, never both.
    connect(reboot_, &QCheckBox::toggled, this, [this](bool on) {
        // Unchecking the other box fires its toggled with false, which these handlers ignore, so
        // the two handlers do not keep calling each other.
        if (on)
            shutdown_->setChecked(false);
    });
    connect(shutdown_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            reboot_->setChecked(false);
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tx("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tx("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addWidget(date);
    layout->addLayout(grid_);
    layout->addWidget(print_);
    layout->addWidget(reboot_);
    layout->addWidget(shutdown_);
    layout->addWidget(buttons);

    // recompute is also called once by hand, because the edit was filled before this connection
    // existed.
    connect(collect_, &QLineEdit::textChanged, this, &PaymentDialog::recompute);
    recompute();
    collect_->setFocus();
    // Selecting the prefilled total lets the cashier type straight over it.
    collect_->selectAll();
}

QLabel* PaymentDialog::addRow(const QString& caption, const QString& value) {
    const int row = grid_->rowCount();
    auto* name = new QLabel(caption, this);
    auto* label = new QLabel(shown(value), this);
    grid_->addWidget(name, row, 0);
    grid_->addWidget(label, row, 1);
    // Keyed by caption: a second row with the same caption replaces the first here, while the grid
    // keeps both.
    values_.insert(caption, label);
    return name;
}

QString PaymentDialog::value(const QString& caption) const {
    const QLabel* label = values_.value(caption);
    // An unknown caption gives an empty string.
    return label ? label->text() : QString();
}

double PaymentDialog::collected() const {
    return amountOf(collect_->text());
}

double PaymentDialog::remainingDebt() const {
    return desk::remainingDebt(due_, collected());
}

// Reboot is checked before shutdown. Nothing is returned when neither box is on, which is the
// starting state for a non-PC subject.
desk::AfterPayment PaymentDialog::after() const {
    if (reboot_->isChecked())
        return desk::AfterPayment::Reboot;
    if (shutdown_->isChecked())
        return desk::AfterPayment::Shutdown;
    return desk::AfterPayment::Nothing;
}

void PaymentDialog::recompute() {
    // The debt shows as plain amount text, not in the currency format of the header.
    remain_->setText(amountText(remainingDebt()));
}

} // namespace lanora::ui
