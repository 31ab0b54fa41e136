#include "ui/dialog_add_time.h"

#include "lang/translation_table.h"
#include "ui/dialog_prepaid.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

QString tx(const char* text) {
    return lang::Translate(QLatin1String(text));
}

} // namespace

AddTimeDialog::AddTimeDialog(const desk::AddTimeForm& form,
                             const QList<sessions::TPrepaid>& packages, const QString& user,
                             std::function<void(const QString&)> error, QWidget* parent)
    : QDialog(parent), form_(form), packages_(packages), error_(std::move(error)),
      minutes_(new QLineEdit(this)), amount_(new QLineEdit(this)),
      packageMinutes_(new QComboBox(this)), packageCosts_(new QComboBox(this)) {
    setWindowTitle(
        QStringLiteral("%1 - %2").arg(lang::Translate(desk::timetexts::AddTimeCaption), user));
    auto* header = new QLabel(lang::Translate(desk::timetexts::AddTimeCaption), this);
    QFont big = header->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    header->setFont(big);

    minutes_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,6}")), minutes_));
    amount_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?\\d{0,9}([.,]\\d{0,4})?")), amount_));
    amount_->setText(amountText(0));
    amount_->setEnabled(form_.amountEditable());

    for (const sessions::TPrepaid& p : packages_) {
        packageMinutes_->addItem(p.Bonus > 0 ? QStringLiteral("%1 + %2").arg(p.Time).arg(p.Bonus)
                                             : QString::number(p.Time));
        packageCosts_->addItem(amountText(p.Cost));
    }
    auto* fields = new QFormLayout;
    if (form_.usesPackages()) {
        fields->addRow(tx("Enter Time Rights:"), packageMinutes_);
        fields->addRow(tx("Calculated:"), packageCosts_);
        minutes_->hide();
        amount_->hide();
    } else {
        fields->addRow(tx("Enter Time Rights:"), minutes_);
        fields->addRow(tx("Calculated:"), amount_);
        packageMinutes_->hide();
        packageCosts_->hide();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tx("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tx("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(minutes_, &QLineEdit::textChanged, this, &AddTimeDialog::minutesChanged);
    connect(minutes_, &QLineEdit::editingFinished, this, &AddTimeDialog::checkMinutes);
    connect(amount_, &QLineEdit::textEdited, this, &AddTimeDialog::amountTyped);
    connect(packageMinutes_, &QComboBox::currentIndexChanged, this, &AddTimeDialog::packageChosen);
    connect(packageCosts_, &QComboBox::currentIndexChanged, this, &AddTimeDialog::packageChosen);
}

void AddTimeDialog::setMinutes(qint64 minutes) {
    minutes_->setText(QString::number(minutes));
}

qint64 AddTimeDialog::minutes() const {
    return minutes_->text().toLongLong(); // empty, "-" or not a number: 0
}

void AddTimeDialog::showEvent(QShowEvent* event) {
    // The edit starts at the lowest allowed value unless the caller put minutes in it.
    if (minutes() == 0)
        setMinutes(form_.MinTime);
    QDialog::showEvent(event);
}

void AddTimeDialog::minutesChanged() {
    const QString text = minutes_->text();
    if (text == QLatin1String("-"))
        return; // a sign alone is half a number
    total_ = text.isEmpty() ? 0 : form_.totalFor(minutes());
    if (!typingAmount_)
        amount_->setText(text.isEmpty() ? amountText(0) : amountText(total_));
}

void AddTimeDialog::amountTyped() {
    const std::optional<qint64> m = form_.minutesFor(amountOf(amount_->text()));
    if (!m)
        return; // minutes cost nothing here: they stay as they are
    typingAmount_ = true;
    setMinutes(*m);
    typingAmount_ = false;
}

bool AddTimeDialog::checkMinutes() {
    if (minutes_->text().isEmpty())
        minutes_->setText(QStringLiteral("0"));
    if (form_.usesPackages() || !form_.belowMinTime(minutes()))
        return true;
    setMinutes(form_.MinTime);
    error_(lang::Translate(desk::timetexts::TimeRightsTooLow));
    // Back to the edit once the message is gone.
    QTimer::singleShot(0, minutes_, [edit = minutes_] { edit->setFocus(); });
    return false;
}

void AddTimeDialog::packageChosen(int index) {
    const QSignalBlocker a(packageMinutes_);
    const QSignalBlocker b(packageCosts_);
    packageMinutes_->setCurrentIndex(index);
    packageCosts_->setCurrentIndex(index);
}

void AddTimeDialog::accept() {
    if (form_.usesPackages()) {
        const int index = packageMinutes_->currentIndex();
        if (index < 0 || index >= packages_.size())
            return;
        answer_ = desk::TimeAnswer::fromPackage(packages_.at(index));
    } else {
        if (minutes_->text().isEmpty() || minutes_->text() == QLatin1String("-"))
            minutes_->setText(QStringLiteral("0"));
        if (!checkMinutes())
            return;
        answer_ = desk::TimeAnswer{};
        answer_.minutes = minutes();
        answer_.amount = amountOf(amount_->text());
        answer_.total = total_;
    }
    answer_.pricingType = form_.FPricingType;
    QDialog::accept();
}

} // namespace lanora::ui
