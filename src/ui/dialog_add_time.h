#pragma once

#include "desk/time_dialogs.h"
#include "ui/time_dialog_fields.h"

#include <QDialog>

#include <functional>

namespace lanora::ui {

// More time for a running session, or its limit: minutes (negative ones take time away) and
// the amount they cost, or a package when the session is priced by packages. The prices come
// from the form; the dialog only shows and reads them.
class AddTimeDialog : public QDialog {
    Q_OBJECT
public:
    // error shows a refusal to the operator (a message box unless a test answers it).
    AddTimeDialog(const desk::AddTimeForm& form, const QList<sessions::TPrepaid>& packages,
                  const QString& user, std::function<void(const QString&)> error,
                  QWidget* parent = nullptr);

    void setMinutes(qint64 minutes);

    QLineEdit& minutesEdit() { return *fields_.minutes; }
    QLineEdit& amountEdit() { return *fields_.amount; }
    QComboBox& packageMinutes() { return *fields_.packageMinutes; }
    QComboBox& packageCosts() { return *fields_.packageCosts; }

    // Leaving the minute edit: an empty edit becomes "0"; minutes below the lowest allowed are
    // refused and replaced by that lowest value. False when refused.
    bool checkMinutes();
    // What OK settled on; total - amount is the debt the answer leaves.
    const desk::TimeAnswer& answer() const { return answer_; }

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void minutesChanged();
    void amountTyped();
    qint64 minutes() const;

    desk::AddTimeForm form_;
    TimeFields fields_;
    std::function<void(const QString&)> error_;
    double total_ = 0;
    bool typingAmount_ = false;
    desk::TimeAnswer answer_;
};

} // namespace lanora::ui
