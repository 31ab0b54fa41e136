/*
 * Builds the add-time dialog over a form that prices minutes, and keeps the minute edit and the
 * amount edit in step. Typing minutes reprices total_ and rewrites the amount. Typing an amount
 * asks the form for minutes and writes them back, with typingAmount_ set so that the amount being
 * typed is not overwritten. checkMinutes runs when minute editing ends and again on OK. accept
 * builds the answer from the chosen package or from the edits, then stamps the form's pricing type
 * on it.
 */
#include "ui/dialog_add_time.h"

#include "lang/translation_table.h"

#include <QTimer>

namespace lanora::ui {

AddTimeDialog::AddTimeDialog(const desk::AddTimeForm& form,
                             const QList<sessions::TPrepaid>& packages, const QString& user,
                             std::function<void(const QString&)> error, QWidget* parent)
    : QDialog(parent), form_(form), fields_(this, packages, true), error_(std::move(error)) {
    const QString caption = lang::Translate(desk::timetexts::AddTimeCaption);
    setWindowTitle(QStringLiteral("%1 - %2").arg(caption, user));
    fields_.amount->setEnabled(form_.amountEditable());
    layOutTimeDialog(this, timeDialogHeader(caption, this), fields_.rows(form_.usesPackages()));

    // textChanged also fires on setText, so any setMinutes call reprices the amount. The amount
    // edit uses textEdited, which fires only on typing, so writing the amount cannot loop back
    // into amountTyped.
    connect(fields_.minutes, &QLineEdit::textChanged, this, &AddTimeDialog::minutesChanged);
    connect(fields_.minutes, &QLineEdit::editingFinished, this, &AddTimeDialog::checkMinutes);
    connect(fields_.amount, &QLineEdit::textEdited, this, &AddTimeDialog::amountTyped);
}

void AddTimeDialog::setMinutes(qint64 minutes) {
    fields_.minutes->setText(QString::number(minutes));
}

qint64 AddTimeDialog::minutes() const {
    return fields_.minutes->text().toLongLong(); // empty, "-" or not a number: 0
}

// This runs at show time, not in the constructor, so minutes the caller sets before exec are kept.
// A 0 counts as unset and becomes MinTime.
void AddTimeDialog::showEvent(QShowEvent* event) {
    // The edit starts at the lowest allowed value unless the caller put minutes in it.
    if (minutes() == 0)
        setMinutes(form_.MinTime);
    QDialog::showEvent(event);
}

void AddTimeDialog::minutesChanged() {
    const QString text = fields_.minutes->text();
    if (text == QLatin1String("-"))
        return; // a sign alone is half a number
    // An empty edit costs 0 without asking the form. Other text is parsed first, so "-5" reaches
    // totalFor as -5.
    total_ = text.isEmpty() ? 0 : form_.totalFor(minutes());
    // Skipped while amountTyped writes the minutes, so the operator's own amount is not replaced
    // by the repriced one.
    if (!typingAmount_)
        fields_.amount->setText(text.isEmpty() ? amountText(0) : amountText(total_));
}

void AddTimeDialog::amountTyped() {
    // minutesFor gives no value when the form cannot turn money into minutes.
    const std::optional<qint64> m = form_.minutesFor(amountOf(fields_.amount->text()));
    if (!m)
        return; // minutes cost nothing here: they stay as they are
    typingAmount_ = true;
    setMinutes(*m);
    typingAmount_ = false;
}

bool AddTimeDialog::checkMinutes() {
    // Writing "0" fires minutesChanged, so total_ becomes the price of 0 minutes.
    if (fields_.minutes->text().isEmpty())
        fields_.minutes->setText(QStringLiteral("0"));
    // With package pricing the minute edit is not what OK uses, so the minimum is not enforced.
    if (form_.usesPackages() || !form_.belowMinTime(minutes()))
        return true;
    // Through minutesChanged, the replacement also reprices the amount.
    setMinutes(form_.MinTime);
    error_(lang::Translate(desk::timetexts::TimeRightsTooLow));
    // Back to the edit once the message is gone.
    QTimer::singleShot(0, fields_.minutes, [edit = fields_.minutes] { edit->setFocus(); });
    return false;
}

void AddTimeDialog::accept() {
    if (form_.usesPackages()) {
        const std::optional<sessions::TPrepaid> package = fields_.chosenPackage();
        if (!package)
            return;
        answer_ = desk::TimeAnswer::fromPackage(*package);
    } else {
        // A lone "-" never updated total_, because minutesChanged returns early for it. Writing
        // "0" makes total_ match the minutes that are sent.
        if (fields_.minutes->text().isEmpty() || fields_.minutes->text() == QLatin1String("-"))
            fields_.minutes->setText(QStringLiteral("0"));
        // On refusal the dialog stays open with MinTime in the edit.
        if (!checkMinutes())
            return;
        // The answer is reset so that nothing from an earlier package answer carries over.
        answer_ = desk::TimeAnswer{};
        answer_.minutes = minutes();
        answer_.amount = amountOf(fields_.amount->text());
        // total_ is the form's price, which may differ from the amount typed. The gap between them
        // is the debt.
        answer_.total = total_;
    }
    answer_.pricingType = form_.FPricingType;
    QDialog::accept();
}

} // namespace lanora::ui
