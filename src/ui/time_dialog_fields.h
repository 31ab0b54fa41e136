#pragma once

#include "sessions/tariffs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>

#include <optional>

class QDialog;

namespace lanora::ui {

// What the dialogs that sell time have in common: the minutes and the amount they cost, or
// the café's packages in two lists that always name the same package. The widgets belong to
// the dialog; this only builds and reads them.
class TimeFields {
public:
    // signedValues: the edits take a minus sign (time taken away).
    TimeFields(QDialog* dialog, const QList<sessions::TPrepaid>& packages, bool signedValues);

    QLineEdit* minutes;
    QLineEdit* amount;
    QComboBox* packageMinutes;
    QComboBox* packageCosts;

    // The rows "Enter Time Rights:" and "Calculated:" with the edits (and extra below them),
    // or with the package lists; the other widgets are hidden.
    QFormLayout* rows(bool packaged, QWidget* extra = nullptr);
    // The package the lists point at; nothing when they point at none.
    std::optional<sessions::TPrepaid> chosenPackage() const;

private:
    QList<sessions::TPrepaid> packages_;
};

// The dialog's large caption above its fields, and the translated OK and Cancel below them.
QLabel* timeDialogHeader(const QString& text, QWidget* parent);
void layOutTimeDialog(QDialog* dialog, QLabel* header, QFormLayout* rows);

// Text of an amount in an edit, and back, both in cents (platform::roundCents), so that the
// amount shown is the amount collected and booked; what is not a number counts as 0.
QString amountText(double amount);
double amountOf(const QString& text);

} // namespace lanora::ui
