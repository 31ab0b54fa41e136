/*
 * Two small modal forms that share one OK/Cancel button row. The search form hands back its four
 * typed texts as a desk::MemberSearch. The collect form proposes the debt as the amount and reads
 * the typed text back through amountOf. Each builds its widgets and runs TranslateForm in its
 * constructor, and the caller reads the result after running the dialog.
 */
#include "ui/members/member_dialogs.h"

#include "lang/translation_table.h"
#include "ui/time_dialog_fields.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

// OK is wired to accept and Cancel to reject. Both buttons get fixed English texts instead of Qt's
// own labels before each dialog's TranslateForm pass.
QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

AdvancedSearchDialog::AdvancedSearchDialog(QWidget* parent)
    : QDialog(parent), userName_(new QLineEdit(this)), lastName_(new QLineEdit(this)),
      firstName_(new QLineEdit(this)), email_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Advanced Search"));
    auto* rows = new QFormLayout;
    rows->addRow(QStringLiteral("Username"), userName_);
    rows->addRow(QStringLiteral("Last Name"), lastName_);
    rows->addRow(QStringLiteral("First Name"), firstName_);
    rows->addRow(QStringLiteral("Email"), email_);
    userName_->setMinimumWidth(220);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(rows);
    layout->addWidget(okCancel(this));
    TranslateForm(this);
}

// The texts are returned as typed, untrimmed, in MemberSearch's brace order: user name, last name,
// first name, email.
desk::MemberSearch AdvancedSearchDialog::search() const {
    return {userName_->text(), lastName_->text(), firstName_->text(), email_->text()};
}

CollectDialog::CollectDialog(const QString& name, double debt, QWidget* parent)
    : QDialog(parent), amount_(new QLineEdit(amountText(debt), this)) {
    setWindowTitle(QStringLiteral("Collect"));
    auto* account = new QLabel(QStringLiteral("%1: %2").arg(lang::tx("Account"), name), this);
    QFont bold = account->font();
    bold.setBold(true);
    account->setFont(bold);
    // The validator accepts an optional minus sign, then digits, then an optional single "." or
    // "," with at most two decimals. For example, "-12,5", "3." and an empty box pass, but "1.234"
    // does not. Negative amounts are allowed.
    amount_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]{0,2})?")), amount_));
    // Everything is selected, so the first keystroke replaces the proposed debt rather than
    // appending to it.
    amount_->selectAll();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(account);
    layout->addWidget(new QLabel(QStringLiteral("Enter amount to collect:"), this));
    layout->addWidget(amount_);
    layout->addWidget(okCancel(this));
    setMinimumWidth(260);
    TranslateForm(this);
    // TranslateForm strips nothing from the account line but would look the name up: keep it.
    account->setText(QStringLiteral("%1: %2").arg(lang::tx("Account"), name));
}

// The typed text is converted only here, by amountOf; the validator only shapes what can be typed.
double CollectDialog::amount() const {
    return amountOf(amount_->text());
}

} // namespace lanora::ui
