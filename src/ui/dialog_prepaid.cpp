#include "ui/dialog_prepaid.h"

#include "lang/translation_table.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace lanora::ui {

namespace {

QString tx(const char* text) {
    return lang::Translate(QLatin1String(text));
}

} // namespace

QString amountText(double amount) {
    return QString::number(amount, 'f', 2);
}

double amountOf(const QString& text) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

PrepaidDialog::PrepaidDialog(const desk::PrepaidForm& form,
                             const QList<sessions::TPrepaid>& packages, bool autoCalculateAllowed,
                             QWidget* parent)
    : QDialog(parent), form_(form), packages_(packages), header_(new QLabel(this)),
      minutes_(new QLineEdit(this)), amount_(new QLineEdit(this)),
      auto_(new QCheckBox(tx("Auto Calculate"), this)), packageMinutes_(new QComboBox(this)),
      packageCosts_(new QComboBox(this)) {
    setWindowTitle(lang::Translate(desk::timetexts::PrepaidCaption));
    header_->setText(lang::Translate(form_.header()));
    QFont big = header_->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    header_->setFont(big);

    minutes_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), minutes_));
    amount_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,9}([.,]\\d{0,4})?")), amount_));
    minutes_->setText(QStringLiteral("0"));
    amount_->setText(amountText(0));
    auto_->setChecked(true);
    auto_->setVisible(autoCalculateAllowed && form_.autoCalculateShown());

    for (const sessions::TPrepaid& p : packages_) {
        packageMinutes_->addItem(p.Bonus > 0 ? QStringLiteral("%1 + %2").arg(p.Time).arg(p.Bonus)
                                             : QString::number(p.Time));
        packageCosts_->addItem(amountText(p.Cost));
    }

    auto* fields = new QFormLayout;
    const bool packaged = form_.usesPackages();
    if (packaged) {
        fields->addRow(tx("Enter Time Rights:"), packageMinutes_);
        fields->addRow(tx("Calculated:"), packageCosts_);
        minutes_->hide();
        amount_->hide();
        auto_->hide();
    } else {
        fields->addRow(tx("Enter Time Rights:"), minutes_);
        fields->addRow(tx("Calculated:"), amount_);
        fields->addRow(QString(), auto_);
        packageMinutes_->hide();
        packageCosts_->hide();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tx("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tx("Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(minutes_, &QLineEdit::textChanged, this, &PrepaidDialog::minutesChanged);
    connect(amount_, &QLineEdit::textEdited, this, &PrepaidDialog::amountTyped);
    connect(packageMinutes_, &QComboBox::currentIndexChanged, this, &PrepaidDialog::packageChosen);
    connect(packageCosts_, &QComboBox::currentIndexChanged, this, &PrepaidDialog::packageChosen);
    (packaged ? static_cast<QWidget*>(packageMinutes_) : minutes_)->setFocus();
}

void PrepaidDialog::setCaptionFor(const QString& subject) {
    setWindowTitle(
        QStringLiteral("%1: %2").arg(lang::Translate(desk::timetexts::PrepaidCaption), subject));
}

void PrepaidDialog::setMinutes(qint64 minutes) {
    minutes_->setText(QString::number(std::max<qint64>(minutes, 0)));
}

void PrepaidDialog::setAmount(double amount) {
    amount_->setText(amountText(amount));
}

void PrepaidDialog::lockAmount() {
    amount_->setEnabled(false);
    auto_->setChecked(false);
    auto_->hide();
    amount_->setText(amountText(0));
}

void PrepaidDialog::minutesChanged() {
    const QString text = minutes_->text();
    bool ok = false;
    const qint64 minutes = text.toLongLong(&ok);
    total_ = ok ? form_.priceFor(minutes) : 0;
    if (!auto_->isChecked() || typingAmount_)
        return;
    amount_->setText(text.isEmpty() ? QString() : amountText(total_));
}

void PrepaidDialog::amountTyped() {
    if (!auto_->isChecked())
        return;
    const std::optional<qint64> minutes = form_.minutesFor(amountOf(amount_->text()));
    if (!minutes)
        return; // nothing to divide by: the minutes stay as they are
    typingAmount_ = true;
    setMinutes(*minutes);
    typingAmount_ = false;
}

void PrepaidDialog::packageChosen(int index) {
    // Both lists name the same package.
    const QSignalBlocker a(packageMinutes_);
    const QSignalBlocker b(packageCosts_);
    packageMinutes_->setCurrentIndex(index);
    packageCosts_->setCurrentIndex(index);
}

void PrepaidDialog::accept() {
    if (form_.usesPackages()) {
        const int index = packageMinutes_->currentIndex();
        if (index < 0 || index >= packages_.size())
            return;
        answer_ = desk::TimeAnswer::fromPackage(packages_.at(index));
    } else {
        answer_ = desk::TimeAnswer{};
        answer_.minutes = minutes_->text().toLongLong(); // not a number: 0
        answer_.amount = amountOf(amount_->text());
        answer_.total = total_;
    }
    answer_.pricingType = form_.FPricingType;
    QDialog::accept();
}

} // namespace lanora::ui
