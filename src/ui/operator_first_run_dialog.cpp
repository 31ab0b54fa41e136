/*
 * Asks for the administrator's first password and stores it through the cashier store.
 * ensureAdminPassword opens the dialog only when an admin exists without a usable password. OK
 * runs apply, which checks both fields and calls setPassword, and the dialog accepts only when
 * every step passes, so it stays open after each failed check. By default errors appear in message
 * boxes over the dialog; setPrompts replaces them.
 */
#include "ui/operator_first_run_dialog.h"

#include "lang/translation_table.h"
#include "operators/operator_texts.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

} // namespace

FirstRunDialog::FirstRunDialog(operators::CashierStore& cashiers, QString adminName,
                               QWidget* parent)
    : QDialog(parent), cashiers_(cashiers), adminName_(std::move(adminName)),
      prompts_(messageBoxPrompts(this)), password_(new QLineEdit(this)),
      repeat_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Administrator Password"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    password_->setEchoMode(QLineEdit::Password);
    repeat_->setEchoMode(QLineEdit::Password);
    auto* intro = new QLabel(
        QStringLiteral("Choose the password of the administrator account to finish the set-up."),
        this);
    intro->setWordWrap(true);
    auto* name = new QLineEdit(adminName_, this);
    name->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Admin Username"), name);
    form->addRow(QStringLiteral("Admin Password"), password_);
    form->addRow(QStringLiteral("Re-enter Password"), repeat_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstRunDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    TranslateForm(this);
}

void FirstRunDialog::apply() {
    // A password of blanks alone is refused, but the password stored is the text exactly as typed.
    if (password_->text().trimmed().isEmpty()) {
        prompts_.error(tx(operators::texts::FillAllFields));
        return;
    }
    if (password_->text() != repeat_->text()) {
        prompts_.error(tx("Passwords do not match."));
        return;
    }
    // A refusal from the store shows the same "fill all fields" text as an empty field.
    if (!cashiers_.setPassword(adminName_, password_->text())) {
        prompts_.error(tx(operators::texts::FillAllFields));
        return;
    }
    accept();
}

// With no admin account it returns false and shows nothing; with a usable password it returns true
// without a dialog.
bool ensureAdminPassword(operators::CashierStore& cashiers, QWidget* parent) {
    const auto admin = cashiers.GetAdmin();
    if (!admin)
        return false;
    if (admin->HasUsablePassword())
        return true;
    FirstRunDialog dialog(cashiers, admin->Username(), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace lanora::ui
