#pragma once

#include "desk/members.h"
#include "ui/members/member_picture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QWidget>

#include <functional>

namespace lanora::operators {
class TCashier;
}

namespace lanora::ui {

// The "User Information" page: every field of one member or ticket, its creation date, whether
// it is online, and its picture. It shows a row and reads back what the operator changed; the
// members page decides when to store it.
class MemberInfo : public QWidget {
    Q_OBJECT
public:
    // money writes an amount in the café's currency.
    explicit MemberInfo(std::function<QString(double)> money, QWidget* parent = nullptr);

    // Shows a stored row; online: a PC runs a session of it now.
    void display(const desk::Member& member, bool online, const QString& createdText);
    // Shows a new row with the new-member defaults.
    void displayNew(const desk::Member& defaults);
    // Enables the boxes the operator may change; a new row always takes a name and password.
    void applyRights(const operators::TCashier* cashier, bool newRow);

    // What differs from the stored row; the password only when one was typed.
    desk::MemberEdit changes(const desk::Member& stored, bool withPassword = true) const;
    // The typed name and password, and the fields a new member is created with.
    desk::NewMember newMember() const;
    QString typedName() const { return userName_->text().trimmed(); }
    QString typedPassword() const { return password_->text().trimmed(); }

    // The edit colours of the name box while a new name is typed.
    void markNameEditing(bool editing);

    QLineEdit& userName() { return *userName_; }
    QLineEdit& password() { return *password_; }
    QLineEdit& firstName() { return *firstName_; }
    QLineEdit& lastName() { return *lastName_; }
    QLineEdit& email() { return *email_; }
    QCheckBox& active() { return *active_; }
    QSpinBox& remainTime() { return *remain_; }
    QSpinBox& usedTime() { return *used_; }
    QDoubleSpinBox& discount() { return *discount_; }
    QDoubleSpinBox& memberPrice() { return *price_; }
    QComboBox& pricingOptions() { return *pricing_; }
    QComboBox& paymentType() { return *payment_; }
    QDateEdit& expireDate() { return *expire_; }
    QLabel& created() { return *created_; }
    QLabel& status() { return *status_; }
    QLabel& debt() { return *debt_; }
    PictureBox& picture() { return *picture_; }

Q_SIGNALS:
    // The operator changed a field (not when a row is shown).
    void edited();
    // The operator left the name box.
    void nameLeft();

private:
    void showFields(const desk::Member& member);
    platform::TDateTime expireValue() const;

    QLineEdit* userName_;
    QLineEdit* password_;
    QLineEdit* firstName_;
    QLineEdit* lastName_;
    QLineEdit* email_;
    QLineEdit* phone_;
    QLineEdit* address_;
    QLineEdit* web_;
    QPlainTextEdit* memo_;
    QCheckBox* active_;
    QSpinBox* remain_;
    QSpinBox* used_;
    QDoubleSpinBox* discount_;
    QDoubleSpinBox* price_;
    QComboBox* pricing_;
    QComboBox* payment_;
    QDateEdit* expire_;
    QLabel* debt_;
    QLabel* created_;
    QLabel* status_;
    PictureBox* picture_;
    std::function<QString(double)> money_;
    bool showing_ = false; // a row is being put into the boxes: no edits
};

} // namespace lanora::ui
