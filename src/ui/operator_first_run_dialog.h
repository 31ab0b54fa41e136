#pragma once

#include "operators/cashier_store.h"
#include "ui/operator_prompts.h"

#include <QDialog>
#include <QLineEdit>

namespace lanora::ui {

// The first start: the administrator account exists without a password, and nobody can log
// in until one is chosen here. There is no built-in password.
class FirstRunDialog : public QDialog {
    Q_OBJECT
public:
    FirstRunDialog(operators::CashierStore& cashiers, QString adminName, QWidget* parent = nullptr);

    void setPrompts(OperatorPrompts prompts) { prompts_ = std::move(prompts); }
    QLineEdit& password() { return *password_; }
    QLineEdit& repeat() { return *repeat_; }
    // "OK": stores the password (hashed) and closes, or says what is missing and stays open.
    void apply();

private:
    operators::CashierStore& cashiers_;
    QString adminName_;
    OperatorPrompts prompts_;
    QLineEdit* password_;
    QLineEdit* repeat_;
};

// When the administrator has no usable password, asks for one. False when the operator
// cancelled and there is still none.
bool ensureAdminPassword(operators::CashierStore& cashiers, QWidget* parent = nullptr);

} // namespace lanora::ui
