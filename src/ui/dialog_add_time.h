#pragma once

#include "desk/time_dialogs.h"
#include "sessions/tariffs.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>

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

    QLineEdit& minutesEdit() { return *minutes_; }
    QLineEdit& amountEdit() { return *amount_; }
    QComboBox& packageMinutes() { return *packageMinutes_; }
    QComboBox& packageCosts() { return *packageCosts_; }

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
    void packageChosen(int index);
    qint64 minutes() const;

    desk::AddTimeForm form_;
    QList<sessions::TPrepaid> packages_;
    std::function<void(const QString&)> error_;
    QLineEdit* minutes_;
    QLineEdit* amount_;
    QComboBox* packageMinutes_;
    QComboBox* packageCosts_;
    double total_ = 0;
    bool typingAmount_ = false;
    desk::TimeAnswer answer_;
};

} // namespace lanora::ui
