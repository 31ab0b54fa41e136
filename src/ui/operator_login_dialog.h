#pragma once

#include "operators/cashier_store.h"
#include "ui/operator_prompts.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lanora::ui {

// "Operator Login": checks a user name and password against the operator accounts. "Login"
// closes the dialog whatever the outcome; result() says whether the program may run.
class OperatorLoginDialog : public QDialog {
    Q_OBJECT
public:
    // changingOperator: opened by "Change Operator..." (centred on the main window) rather
    // than at start-up (kept above every other window).
    OperatorLoginDialog(operators::CashierStore& cashiers, bool changingOperator,
                        QWidget* parent = nullptr);

    const operators::LoginResult& loginResult() const { return result_; }
    void setPrompts(OperatorPrompts prompts) { prompts_ = std::move(prompts); }

    QLineEdit& username() { return *username_; }
    QLineEdit& password() { return *password_; }
    // "Login" pressed.
    void login();
    // "Forgot your Password?" clicked.
    void openReminder();

private:
    operators::CashierStore& cashiers_;
    OperatorPrompts prompts_;
    operators::LoginResult result_;
    QLineEdit* username_;
    QLineEdit* password_;
    QPushButton* loginButton_;
};

// Shows the dialog modally and gives its result; a cancelled dialog cannot run.
operators::LoginResult askOperatorLogin(operators::CashierStore& cashiers, bool changingOperator,
                                        QWidget* parent);

} // namespace lanora::ui
