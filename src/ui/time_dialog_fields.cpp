/*
 * Builds the shared fields of a time dialog: minute and amount line edits for typed time, and two
 * combo boxes that list the prepaid packages by minutes and by cost. rows decides which pair
 * appears and hides the other, chosenPackage reads the package both combos point at, and
 * timeDialogHeader with layOutTimeDialog assemble header, rows and OK/Cancel. amountText and
 * amountOf turn money into two-decimal text and back.
 */
#include "ui/time_dialog_fields.h"

#include "lang/translation_table.h"
#include "platform/money.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace lanora::ui {

using lang::tx;

TimeFields::TimeFields(QDialog* dialog, const QList<sessions::TPrepaid>& packages,
                       bool signedValues)
    : minutes(new QLineEdit(dialog)), amount(new QLineEdit(dialog)),
      packageMinutes(new QComboBox(dialog)), packageCosts(new QComboBox(dialog)),
      packages_(packages) {
    // With signedValues a leading minus is allowed: "-120" passes then, and is refused otherwise.
    const QString sign = signedValues ? QStringLiteral("-?") : QString();
    minutes->setValidator(new QRegularExpressionValidator(
        QRegularExpression(sign + QStringLiteral("\\d{0,6}")), minutes));
    amount->setValidator(new QRegularExpressionValidator(
        QRegularExpression(sign + QStringLiteral("\\d{0,9}([.,]\\d{0,2})?")), amount));
    amount->setText(amountText(0));

    for (const sessions::TPrepaid& p : packages_) {
        // A package with a bonus reads like "60 + 15"; without one, just "60".
        packageMinutes->addItem(p.Bonus > 0 ? QStringLiteral("%1 + %2").arg(p.Time).arg(p.Bonus)
                                            : QString::number(p.Time));
        // Both combos are filled in the same loop, so an index means the same package in each.
        packageCosts->addItem(amountText(p.Cost));
    }
    // Both lists name the same package.
    auto follow = [m = packageMinutes, c = packageCosts](int index) {
        // Signals on both combos are blocked while their indexes are set, so setting one does not
        // call this lambda again.
        const QSignalBlocker a(m);
        const QSignalBlocker b(c);
        m->setCurrentIndex(index);
        c->setCurrentIndex(index);
    };
    // The dialog is the connection's context, so the link ends with the dialog.
    QObject::connect(packageMinutes, &QComboBox::currentIndexChanged, dialog, follow);
    QObject::connect(packageCosts, &QComboBox::currentIndexChanged, dialog, follow);
}

QFormLayout* TimeFields::rows(bool packaged, QWidget* extra) {
    auto* fields = new QFormLayout;
    if (packaged) {
        fields->addRow(tx("Enter Time Rights:"), packageMinutes);
        fields->addRow(tx("Calculated:"), packageCosts);
        // The fields left out are hidden because they remain children of the dialog and would
        // otherwise show outside the layout.
        minutes->hide();
        amount->hide();
        if (extra)
            extra->hide();
    } else {
        fields->addRow(tx("Enter Time Rights:"), minutes);
        fields->addRow(tx("Calculated:"), amount);
        // extra appears only with typed time, under the amount.
        if (extra)
            fields->addRow(QString(), extra);
        packageMinutes->hide();
        packageCosts->hide();
    }
    return fields;
}

std::optional<sessions::TPrepaid> TimeFields::chosenPackage() const {
    const int index = packageMinutes->currentIndex();
    // An empty package list leaves index -1, which gives no package.
    if (index < 0 || index >= packages_.size())
        return std::nullopt;
    return packages_.at(index);
}

QLabel* timeDialogHeader(const QString& text, QWidget* parent) {
    auto* header = new QLabel(text, parent);
    QFont big = header->font();
    big.setBold(true);
    // 1.6 times the default size: 9 points become 14.4.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    header->setFont(big);
    return header;
}

void layOutTimeDialog(QDialog* dialog, QLabel* header, QFormLayout* rows) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(tx("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tx("Cancel"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(header);
    layout->addLayout(rows);
    layout->addWidget(buttons);
    // OK and Cancel end the dialog with Accepted and Rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
}

QString amountText(double amount) {
    // 2.5 becomes "2.50", always with a point and two decimals.
    return QString::number(platform::roundCents(amount), 'f', 2);
}

double amountOf(const QString& text) {
    QString t = text.trimmed();
    // A comma is read as the decimal point: " 12,5 " becomes 12.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // Text that is no number, such as "", "-" or ".", and an infinite result give 0.
    return ok && std::isfinite(v) ? platform::roundCents(v) : 0;
}

} // namespace lanora::ui
