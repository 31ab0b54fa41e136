/*
 * Provides the dialog that collects an admin account, plus the new server/client key for a key
 * change, and the actions run once the operator confirms it. OK calls apply, which asks
 * desk::refuseClientAdmin about the form and keeps the dialog open with a translated reason if it
 * refuses. A confirmed form either goes out through the key change object's sendAdminInfo, or
 * starts a key change. When that key change's finished signal comes, the outcome is shown through
 * the operator prompts.
 */
#include "ui/remote/admin_dialogs.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace lanora::ui {

namespace {

QLineEdit* masked(QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

} // namespace

// The key field is created only when keyChange is true; otherwise key_ stays null and form()
// reports an empty key.
ClientAdminDialog::ClientAdminDialog(bool keyChange, QWidget* parent)
    : QDialog(parent), keyChange_(keyChange), prompts_(messageBoxPrompts(this)),
      user_(new QLineEdit(this)), password_(masked(this)), repeat_(masked(this)) {
    setWindowTitle(keyChange ? QStringLiteral("Server / Client Password")
                             : QStringLiteral("Admin Information"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Admin Username"), user_);
    form->addRow(QStringLiteral("Admin Password"), password_);
    // The key row is placed between the password rows and "Re-enter Password", so the row order
    // differs by mode.
    if (keyChange) {
        key_ = masked(this);
        form->addRow(QStringLiteral("Server / Client Password"), key_);
    }
    form->addRow(QStringLiteral("Re-enter Password"), repeat_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &ClientAdminDialog::apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    TranslateForm(this);
}

desk::ClientAdminForm ClientAdminDialog::form() const {
    // The values are given by position: user, password, key (empty without a key field), repeat.
    return {user_->text(), password_->text(), key_ ? key_->text() : QString(), repeat_->text()};
}

void ClientAdminDialog::apply() {
    // Any reason returned is translated and shown while the dialog stays open; only an empty
    // result accepts it.
    if (const auto why = desk::refuseClientAdmin(form(), keyChange_)) {
        prompts_.error(lang::Translate(*why));
        return;
    }
    accept();
}

void showKeyChangeOutcome(const desk::KeyChangeOutcome& outcome, const OperatorPrompts& prompts) {
    // The outcome counts as good only when the switch happened and no PC was left unanswered;
    // otherwise the same summary is shown as an error.
    if (outcome.switched && outcome.unanswered.isEmpty())
        prompts.information(outcome.summary());
    else
        prompts.error(outcome.summary());
}

void sendAdminInformation(desk::ServerRuntime& runtime, const desk::ClientAdminForm& form,
                          const OperatorPrompts& prompts) {
    const server::RemoteResult sent = runtime.keyChange().sendAdminInfo(form);
    // A refusal text takes precedence over the sent flag; when the info went out, nothing is
    // shown.
    if (!sent.refusal.isEmpty())
        prompts.error(lang::Translate(sent.refusal));
    else if (!sent.sent)
        prompts.error(lang::Translate(QStringLiteral("No PC was reached.")));
}

void startKeyChange(desk::ServerRuntime& runtime, const desk::ClientAdminForm& form,
                    const OperatorPrompts& prompts, QObject* context) {
    desk::KeyChange& change = runtime.keyChange();
    // The outcome is shown once, for this change; the window may close before it comes.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(&change, &desk::KeyChange::finished, context ? context : &change,
                                   [connection, prompts](const desk::KeyChangeOutcome& outcome) {
                                       QObject::disconnect(*connection);
                                       showKeyChangeOutcome(outcome, prompts);
                                   });
    // The handler is connected before start, so a finished signal raised from inside start still
    // reaches it; a refusal disconnects it so no outcome appears later.
    const server::RemoteResult started = change.start(form);
    if (!started.refusal.isEmpty()) {
        QObject::disconnect(*connection);
        prompts.error(lang::Translate(started.refusal));
    }
}

void changeAdminInformation(desk::ServerRuntime& runtime, QWidget* parent) {
    // The dialog lives on the stack and exec blocks until it closes, so the form is read while the
    // dialog still exists.
    ClientAdminDialog dialog(false, parent);
    if (dialog.exec() == QDialog::Accepted)
        sendAdminInformation(runtime, dialog.form(), messageBoxPrompts(parent));
}

void changeServerClientPassword(desk::ServerRuntime& runtime, QWidget* parent) {
    ClientAdminDialog dialog(true, parent);
    if (dialog.exec() == QDialog::Accepted)
        startKeyChange(runtime, dialog.form(), messageBoxPrompts(parent), parent);
}

} // namespace lanora::ui
