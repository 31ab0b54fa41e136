#pragma once

#include "operators/cashier_store.h"
#include "ui/operator_prompts.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

namespace lanora::ui {

// "Password Reminder Service": the user name, then the answer to the account's hint question,
// then a new password. Passwords are kept only as hashes, so the last step sets a new one
// instead of showing the old.
class PasswordReminderWizard : public QDialog {
    Q_OBJECT
public:
    enum Step { AskUser, AskAnswer, NewPassword };

    explicit PasswordReminderWizard(operators::CashierStore& cashiers, QWidget* parent = nullptr);

    void setPrompts(OperatorPrompts prompts) { prompts_ = std::move(prompts); }
    Step step() const { return Step(pages_->currentIndex()); }
    QLineEdit& username() { return *username_; }
    QLineEdit& answer() { return *answer_; }
    QLineEdit& newPassword() { return *newPassword_; }
    QLineEdit& repeatPassword() { return *repeat_; }
    QString question() const { return question_->text(); }

    void next();
    void back();
    void finish();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void failAndClose(const char* why);
    void updateButtons();

    operators::CashierStore& cashiers_;
    OperatorPrompts prompts_;
    bool welcomed_ = false;
    QStackedWidget* pages_;
    QLineEdit* username_;
    QLabel* question_;
    QLineEdit* answer_;
    QLineEdit* newPassword_;
    QLineEdit* repeat_;
    QPushButton* backButton_;
    QPushButton* nextButton_;
    QPushButton* finishButton_;
};

} // namespace lanora::ui
