/*
 * Runs the forgotten-password service as three stacked pages: user name, hint question and answer,
 * and new password. next moves forward only after the store knows the user, whose question it then
 * shows, or accepts the answer. Any such failure shows an error with a note to contact the
 * administrator and rejects the whole wizard. finish checks the new password and passes name,
 * answer and password to ResetForgottenPassword, whose outcome decides whether the wizard
 * succeeds, stays open or closes. updateButtons keeps Back, Next and Finish in step with the
 * current page after every move.
 */
#include "ui/operator_reminder_wizard.h"

#include "lang/translation_table.h"
#include "operators/operator_texts.h"
#include "ui/translate_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

// The form is returned through the reference parameter so the caller can add rows to it. The
// stretch keeps the fields at the top of the page.
QWidget* page(QWidget* parent, const char* heading, QFormLayout*& form) {
    auto* widget = new QWidget(parent);
    auto* layout = new QVBoxLayout(widget);
    auto* title = new QLabel(QLatin1String(heading), widget);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    form = new QFormLayout;
    layout->addLayout(form);
    layout->addStretch();
    return widget;
}

} // namespace

PasswordReminderWizard::PasswordReminderWizard(operators::CashierStore& cashiers, QWidget* parent)
    : QDialog(parent), cashiers_(cashiers), prompts_(messageBoxPrompts(this)),
      pages_(new QStackedWidget(this)), username_(new QLineEdit), question_(new QLabel),
      answer_(new QLineEdit), newPassword_(new QLineEdit), repeat_(new QLineEdit),
      backButton_(new QPushButton(QStringLiteral("<< Back"), this)),
      nextButton_(new QPushButton(QStringLiteral("Next >>"), this)),
      finishButton_(new QPushButton(QStringLiteral("Finish"), this)) {
    setWindowTitle(QStringLiteral("Password Reminder Service"));
    QFormLayout* form = nullptr;
    // next and back use the step values as page indices, so the pages must be added in the order
    // AskUser, AskAnswer, NewPassword.
    pages_->addWidget(page(pages_, "Enter your username", form));
    form->addRow(QStringLiteral("Username"), username_);
    pages_->addWidget(page(pages_, "Remembering Hint Answer", form));
    form->addRow(QStringLiteral("Your Question"), question_);
    form->addRow(QStringLiteral("Answer"), answer_);
    pages_->addWidget(page(pages_, "Set a new password", form));
    newPassword_->setEchoMode(QLineEdit::Password);
    repeat_->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Password"), newPassword_);
    form->addRow(QStringLiteral("Re-enter Password"), repeat_);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {backButton_, nextButton_, finishButton_, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addLayout(buttons);

    connect(backButton_, &QPushButton::clicked, this, &PasswordReminderWizard::back);
    connect(nextButton_, &QPushButton::clicked, this, &PasswordReminderWizard::next);
    connect(finishButton_, &QPushButton::clicked, this, &PasswordReminderWizard::finish);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return acts as Next in the user name and answer fields. In the new password it moves to the
    // repeat field, and there it acts as Finish.
    for (QLineEdit* edit : {username_, answer_})
        connect(edit, &QLineEdit::returnPressed, this, &PasswordReminderWizard::next);
    connect(newPassword_, &QLineEdit::returnPressed, repeat_, qOverload<>(&QWidget::setFocus));
    connect(repeat_, &QLineEdit::returnPressed, this, &PasswordReminderWizard::finish);
    TranslateForm(this);
    updateButtons();
}

// The welcome text appears once, the first time the wizard is shown, after the base class has
// handled the event.
void PasswordReminderWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (welcomed_)
        return;
    welcomed_ = true;
    prompts_.information(
        tx("Welcome to Lanora Operator Password Reminder Service.") + QLatin1Char('\n') +
        tx("You should know your username and answer of your Hint Question to retrieve your "
           "password.") +
        QLatin1Char('\n') +
        tx("If you do not remember please contact to your Server Administrator."));
}

// Rejects at once, so a wrong user name or answer cannot be retried within the same wizard.
void PasswordReminderWizard::failAndClose(const char* why) {
    prompts_.error(tx(why) + QLatin1Char('\n') + tx(operators::texts::ContactAdministrator));
    reject();
}

void PasswordReminderWizard::next() {
    switch (step()) {
    case AskUser:
        if (const auto hint = cashiers_.ReminderQuestion(username_->text())) {
            question_->setText(*hint);
            pages_->setCurrentIndex(AskAnswer);
            answer_->setFocus();
        } else {
            failAndClose(operators::texts::InvalidReminderUser);
            return;
        }
        break;
    case AskAnswer:
        if (!cashiers_.CheckHintAnswer(username_->text(), answer_->text())) {
            failAndClose(operators::texts::AnswerDoesNotMatch);
            return;
        }
        pages_->setCurrentIndex(NewPassword);
        newPassword_->setFocus();
        break;
    case NewPassword:
        // On the last page Next does nothing; only Finish moves on.
        break;
    }
    updateButtons();
}

void PasswordReminderWizard::back() {
    if (step() != AskUser)
        pages_->setCurrentIndex(pages_->currentIndex() - 1);
    updateButtons();
}

void PasswordReminderWizard::finish() {
    // Finish acts only on the last page, whichever way it is invoked.
    if (step() != NewPassword)
        return;
    if (newPassword_->text().trimmed().isEmpty()) {
        prompts_.error(tx(operators::texts::FillAllFields));
        return;
    }
    if (newPassword_->text() != repeat_->text()) {
        prompts_.error(tx("Passwords do not match."));
        return;
    }
    // The store checks the user name and answer again rather than relying on the earlier pages.
    // EmptyPassword keeps the wizard open, as the local check does, while an unknown user or a
    // wrong answer closes it.
    switch (cashiers_.ResetForgottenPassword(username_->text(), answer_->text(),
                                             newPassword_->text())) {
    case operators::ReminderOutcome::PasswordChanged:
        prompts_.information(tx("Your password has been changed."));
        accept();
        return;
    case operators::ReminderOutcome::EmptyPassword:
        prompts_.error(tx(operators::texts::FillAllFields));
        return;
    case operators::ReminderOutcome::UnknownUser:
        failAndClose(operators::texts::InvalidReminderUser);
        return;
    case operators::ReminderOutcome::WrongAnswer:
        failAndClose(operators::texts::AnswerDoesNotMatch);
        return;
    }
}

// Back is off on the first page and Next is off on the last; Finish is enabled only on the last
// page.
void PasswordReminderWizard::updateButtons() {
    backButton_->setEnabled(step() != AskUser);
    nextButton_->setEnabled(step() != NewPassword);
    finishButton_->setEnabled(step() == NewPassword);
}

} // namespace lanora::ui
