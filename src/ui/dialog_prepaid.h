#pragma once

#include "desk/time_dialogs.h"
#include "ui/time_dialog_fields.h"

#include <QCheckBox>
#include <QDialog>

namespace lanora::ui {

// The time-limited login: minutes and the amount they cost, or a package when the session is
// priced by packages. The prices come from the form; the dialog only shows and reads them.
class PrepaidDialog : public QDialog {
    Q_OBJECT
public:
    // autoCalculateAllowed: the operator may let the dialog price the minutes; without the
    // right the box is hidden and the amount is whatever the operator types.
    PrepaidDialog(const desk::PrepaidForm& form, const QList<sessions::TPrepaid>& packages,
                  bool autoCalculateAllowed, QWidget* parent = nullptr);

    // A caption after "Time Limited: " (a host, or "Multi Login").
    void setCaptionFor(const QString& subject);
    // Puts minutes in the edit as if typed there (the amount follows when calculating).
    void setMinutes(qint64 minutes);
    void setAmount(double amount);
    // Continuing a session: the minutes buy time, no money changes hands here.
    void lockAmount();

    QLineEdit& minutesEdit() { return *fields_.minutes; }
    QLineEdit& amountEdit() { return *fields_.amount; }
    QCheckBox& autoCalculate() { return *auto_; }
    QComboBox& packageMinutes() { return *fields_.packageMinutes; }
    QComboBox& packageCosts() { return *fields_.packageCosts; }
    QString header() const { return header_->text(); }

    // What OK settled on.
    const desk::TimeAnswer& answer() const { return answer_; }

    void accept() override;

private:
    void minutesChanged();
    void amountTyped();

    desk::PrepaidForm form_;
    TimeFields fields_;
    QLabel* header_;
    QCheckBox* auto_;
    double total_ = 0;
    bool typingAmount_ = false;
    desk::TimeAnswer answer_;
};

} // namespace lanora::ui
