/*
 * Builds the time-limited login dialog: a minute edit and an amount edit, priced through the form,
 * or a package choice when the form uses packages. While Auto Calculate is on, a minute change
 * reprices total_ and rewrites the amount, and a typed amount becomes minutes through the form.
 * typingAmount_ stops that minute change from rewriting the amount being typed. accept builds the
 * answer from the package or from the edits.
 */
#include "ui/dialog_prepaid.h"

#include "lang/translation_table.h"

namespace lanora::ui {

using lang::tx;

PrepaidDialog::PrepaidDialog(const desk::PrepaidForm& form,
                             const QList<sessions::TPrepaid>& packages, bool autoCalculateAllowed,
                             QWidget* parent)
    : QDialog(parent), form_(form), fields_(this, packages, false),
      header_(timeDialogHeader(lang::Translate(form_.header()), this)),
      auto_(new QCheckBox(tx("Auto Calculate"), this)) {
    setWindowTitle(lang::Translate(desk::timetexts::PrepaidCaption));
    // The connection does not exist yet, so total_ stays 0 until the minutes change.
    fields_.minutes->setText(QStringLiteral("0"));
    auto_->setChecked(true);
    // The box is checked in every case. Visibility only decides whether the operator can uncheck
    // it; lockAmount is the other way it is turned off.
    auto_->setVisible(autoCalculateAllowed && form_.autoCalculateShown());

    const bool packaged = form_.usesPackages();
    layOutTimeDialog(this, header_, fields_.rows(packaged, auto_));
    connect(fields_.minutes, &QLineEdit::textChanged, this, &PrepaidDialog::minutesChanged);
    connect(fields_.amount, &QLineEdit::textEdited, this, &PrepaidDialog::amountTyped);
    (packaged ? static_cast<QWidget*>(fields_.packageMinutes) : fields_.minutes)->setFocus();
}

void PrepaidDialog::setCaptionFor(const QString& subject) {
    setWindowTitle(
        QStringLiteral("%1: %2").arg(lang::Translate(desk::timetexts::PrepaidCaption), subject));
}

void PrepaidDialog::setMinutes(qint64 minutes) {
    // Negative minutes are written as 0, e.g. -15 puts "0" in the edit.
    fields_.minutes->setText(QString::number(std::max<qint64>(minutes, 0)));
}

void PrepaidDialog::setAmount(double amount) {
    fields_.amount->setText(amountText(amount));
}

void PrepaidDialog::lockAmount() {
    fields_.amount->setEnabled(false);
    auto_->setChecked(false);
    auto_->hide();
    // Because the box was unchecked first, later minute changes leave this zero amount in place.
    fields_.amount->setText(amountText(0));
}

void PrepaidDialog::minutesChanged() {
    const QString text = fields_.minutes->text();
    bool ok = false;
    // Any text that is not a whole number, empty text included, prices as 0.
    const qint64 minutes = text.toLongLong(&ok);
    total_ = ok ? form_.priceFor(minutes) : 0;
    if (!auto_->isChecked() || typingAmount_)
        return;
    // An empty minute edit empties the amount rather than showing a zero amount.
    fields_.amount->setText(text.isEmpty() ? QString() : amountText(total_));
}

void PrepaidDialog::amountTyped() {
    // Without auto calculation, a typed amount leaves the minutes alone.
    if (!auto_->isChecked())
        return;
    const std::optional<qint64> minutes = form_.minutesFor(amountOf(fields_.amount->text()));
    if (!minutes)
        return; // nothing to divide by: the minutes stay as they are
    typingAmount_ = true;
    setMinutes(*minutes);
    typingAmount_ = false;
}

void PrepaidDialog::accept() {
    if (form_.usesPackages()) {
        const std::optional<sessions::TPrepaid> package = fields_.chosenPackage();
        if (!package)
            return;
        answer_ = desk::TimeAnswer::fromPackage(*package);
    } else {
        answer_ = desk::TimeAnswer{};
        // No minimum check is made here; the minutes go out as typed.
        answer_.minutes = fields_.minutes->text().toLongLong(); // not a number: 0
        answer_.amount = amountOf(fields_.amount->text());
        // total_ is the form's price and is kept apart from the amount, which the operator may
        // have typed over.
        answer_.total = total_;
    }
    answer_.pricingType = form_.FPricingType;
    QDialog::accept();
}

} // namespace lanora::ui
