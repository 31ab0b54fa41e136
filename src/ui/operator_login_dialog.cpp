/*
 * Builds the operator login dialog and runs it. askOperatorLogin shows it modally. Login, or
 * Return in the password field, calls login, which stores CheckLogin's result and accepts whatever
 * that result is, so the caller reads the outcome from loginResult. Cancel or closing the dialog
 * gives a default LoginResult. Return in the user name field only moves focus to the password, and
 * "Forgot your Password?" opens the reminder wizard over this dialog with the same prompts.
 */
#include "ui/operator_login_dialog.h"

#include "ui/operator_reminder_wizard.h"
#include "ui/translate_form.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace lanora::ui {

OperatorLoginDialog::OperatorLoginDialog(operators::CashierStore& cashiers, bool changingOperator,
                                         QWidget* parent)
    : QDialog(parent), cashiers_(cashiers), prompts_(messageBoxPrompts(this)),
      username_(new QLineEdit(this)), password_(new QLineEdit(this)),
      loginButton_(new QPushButton(QStringLiteral("Login"), this)) {
    setWindowTitle(QStringLiteral("Operator Login"));
    setObjectName(QStringLiteral("frmLogin"));
    // Kept above other windows only at start-up; when the operator is being changed it is an
    // ordinary window.
    if (!changingOperator)
        setWindowFlag(Qt::WindowStaysOnTopHint);
    password_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(new QLabel(QStringLiteral("Username"), this), username_);
    form->addRow(new QLabel(QStringLiteral("Password"), this), password_);
    auto* forgot = new QPushButton(QStringLiteral("Forgot your Password?"), this);
    forgot->setFlat(true);
    forgot->setStyleSheet(QStringLiteral("color: red; font-weight: bold; text-align: left"));
    // With autoDefault off on the other buttons, Return anywhere in the dialog triggers Login, the
    // only default button.
    forgot->setAutoDefault(false);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAutoDefault(false);
    loginButton_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(forgot);
    buttons->addStretch();
    buttons->addWidget(loginButton_);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(username_, &QLineEdit::returnPressed, password_, qOverload<>(&QWidget::setFocus));
    connect(password_, &QLineEdit::returnPressed, this, &OperatorLoginDialog::login);
    connect(loginButton_, &QPushButton::clicked, this, &OperatorLoginDialog::login);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(forgot, &QPushButton::clicked, this, &OperatorLoginDialog::openReminder);

    TranslateForm(this);
    // The colon follows the translated word.
    for (QLabel* label : findChildren<QLabel*>())
        label->setText(label->text() + QLatin1Char(':'));
}

void OperatorLoginDialog::login() {
    // The texts exactly as typed: a blank is part of a name or password.
    result_ = cashiers_.CheckLogin(username_->text(), password_->text());
    accept();
}

void OperatorLoginDialog::openReminder() {
    PasswordReminderWizard wizard(cashiers_, this);
    wizard.setPrompts(prompts_);
    // The wizard's result is ignored; the login dialog stays open either way.
    wizard.exec();
}

operators::LoginResult askOperatorLogin(operators::CashierStore& cashiers, bool changingOperator,
                                        QWidget* parent) {
    OperatorLoginDialog dialog(cashiers, changingOperator, parent);
    // Any result other than Accepted gives a default-constructed LoginResult.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.loginResult();
}

} // namespace lanora::ui
