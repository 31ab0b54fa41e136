/*
 * A form page that shows one member row in its boxes and reads the operator's changes back out.
 * showFields fills every box while showing_ is set, so edited fires only for the operator's own
 * changes; display and displayNew add the creation-date and status lines. applyRights enables or
 * locks boxes from a cashier's rights. changes compares the boxes with the stored row and yields
 * only the differing fields, while newMember collects what a new account starts with. The expiry
 * box's first day stands for "never" and maps to 0 in both directions.
 */
#include "ui/members/member_info.h"

#include "lang/translation_table.h"
#include "net/enums.h"
#include "operators/cashier.h"
#include "platform/datetime.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QVBoxLayout>

#include <cmath>

namespace lanora::ui {

using lang::tx;
using operators::Right;

namespace {

// The first day the expiry box offers stands for "never".
const QDate NoExpiry(2000, 1, 1);
// This cap for the remaining and used minute boxes fits comfortably in a QSpinBox's int range.
constexpr int MaxMinutes = 99'999'999;

// Compares amounts rounded to whole cents, so spin-box float noise is not reported as a change.
// For example, 10.004 and 10.0 both give 1000 and count as the same.
bool sameCents(double a, double b) {
    return std::llround(a * 100) == std::llround(b * 100);
}

} // namespace

MemberInfo::MemberInfo(std::function<QString(double)> money, QWidget* parent)
    : QWidget(parent), userName_(new QLineEdit(this)), password_(new QLineEdit(this)),
      firstName_(new QLineEdit(this)), lastName_(new QLineEdit(this)), email_(new QLineEdit(this)),
      phone_(new QLineEdit(this)), address_(new QLineEdit(this)), web_(new QLineEdit(this)),
      memo_(new QPlainTextEdit(this)), active_(new QCheckBox(QStringLiteral("Active"), this)),
      remain_(new QSpinBox(this)), used_(new QSpinBox(this)), discount_(new QDoubleSpinBox(this)),
      price_(new QDoubleSpinBox(this)), pricing_(new QComboBox(this)),
      payment_(new QComboBox(this)), expire_(new QDateEdit(this)), debt_(new QLabel(this)),
      created_(new QLabel(this)), status_(new QLabel(this)), picture_(new PictureBox(this)),
      money_(std::move(money)) {
    setObjectName(QStringLiteral("tabInfo"));
    userName_->setObjectName(QStringLiteral("DUserName"));
    password_->setObjectName(QStringLiteral("DPassword"));
    password_->setEchoMode(QLineEdit::Password);
    // The stored password is a hash: the box can only take a new one.
    password_->setPlaceholderText(QStringLiteral("Unchanged when left empty"));
    // The memo is four text lines high, before its frame.
    memo_->setFixedHeight(memo_->fontMetrics().lineSpacing() * 4);
    remain_->setRange(0, MaxMinutes);
    used_->setRange(0, MaxMinutes);
    for (QSpinBox* minutes : {remain_, used_})
        minutes->setSuffix(QLatin1Char(' ') + tx("min"));
    discount_->setRange(0, 100);
    discount_->setSuffix(QStringLiteral(" %"));
    price_->setRange(0, 1e9);
    // Data to choose from, in the order of the stored values.
    for (const char* option : {"Standard", "Member Price", "Charge Free", "Custom"})
        pricing_->addItem(tx(option));
    // The payment index is stored directly as AccountType by showFields, changes and newMember, so
    // this order is the stored value order too.
    for (const char* type : {"Prepaid", "Play and Pay"})
        payment_->addItem(tx(type));
    expire_->setCalendarPopup(true);
    // Because of the minimum date, the box shows "Never" whenever it sits on NoExpiry, since a
    // spin box's special value text appears at its minimum.
    expire_->setMinimumDate(NoExpiry);
    expire_->setSpecialValueText(tx("Never"));
    QFont bold = status_->font();
    bold.setBold(true);
    status_->setFont(bold);

    auto* left = new QFormLayout;
    left->addRow(QStringLiteral("Username"), userName_);
    left->addRow(QStringLiteral("Password"), password_);
    left->addRow(QStringLiteral("First Name"), firstName_);
    left->addRow(QStringLiteral("Last Name"), lastName_);
    left->addRow(QStringLiteral("Email"), email_);
    left->addRow(QStringLiteral("Phone"), phone_);
    left->addRow(QStringLiteral("Address"), address_);
    left->addRow(QStringLiteral("Web"), web_);
    left->addRow(QStringLiteral("Memo"), memo_);
    auto* right = new QFormLayout;
    right->addRow(QString(), active_);
    right->addRow(QStringLiteral("Remaining Time"), remain_);
    right->addRow(QStringLiteral("Used Time"), used_);
    right->addRow(QStringLiteral("Expire Date"), expire_);
    right->addRow(QStringLiteral("Discount"), discount_);
    right->addRow(QStringLiteral("Member Price"), price_);
    right->addRow(QStringLiteral("Pricing Options"), pricing_);
    right->addRow(QStringLiteral("Payment Type"), payment_);
    right->addRow(QStringLiteral("Debt"), debt_);
    auto* side = new QVBoxLayout;
    side->addWidget(picture_);
    side->addWidget(created_);
    side->addWidget(status_);
    side->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(side, 0, 2);
    // Extra width is split 3:2 between the left and right form columns; the picture column gets
    // none. The empty row 1 takes all extra height, which keeps the forms at the top.
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setRowStretch(1, 1);

    // textEdited fires only on typing, but textChanged, toggled, valueChanged, currentIndexChanged
    // and dateChanged also fire on programmatic changes. showing_ filters out the ones showFields
    // causes.
    auto changed = [this] {
        if (!showing_)
            Q_EMIT edited();
    };
    for (QLineEdit* e :
         {userName_, password_, firstName_, lastName_, email_, phone_, address_, web_})
        connect(e, &QLineEdit::textEdited, this, changed);
    connect(memo_, &QPlainTextEdit::textChanged, this, changed);
    connect(active_, &QCheckBox::toggled, this, changed);
    for (QSpinBox* box : {remain_, used_})
        connect(box, &QSpinBox::valueChanged, this, changed);
    for (QDoubleSpinBox* box : {discount_, price_})
        connect(box, &QDoubleSpinBox::valueChanged, this, changed);
    for (QComboBox* box : {pricing_, payment_})
        connect(box, &QComboBox::currentIndexChanged, this, changed);
    connect(expire_, &QDateEdit::dateChanged, this, changed);
    // Leaving the name box is forwarded as the nameLeft signal.
    connect(userName_, &QLineEdit::editingFinished, this, &MemberInfo::nameLeft);
}

void MemberInfo::showFields(const desk::Member& m) {
    // Set for the whole fill so that none of the setters below emits edited; it is cleared only at
    // the end.
    showing_ = true;
    userName_->setText(m.UserName);
    // The password box is always emptied, because the stored value is never shown.
    password_->clear();
    firstName_->setText(m.FirstName);
    lastName_->setText(m.LastName);
    email_->setText(m.Email);
    phone_->setText(m.Phone);
    address_->setText(m.Address);
    web_->setText(m.Web);
    memo_->setPlainText(m.Memo);
    active_->setChecked(m.Active);
    remain_->setValue(m.RemainTime);
    used_->setValue(m.UsedTime);
    discount_->setValue(m.Discount);
    price_->setValue(m.MemberPrice);
    // An out-of-range stored value selects the nearest option. For example, PriceType 7 shows
    // index 3, and changes then compares 3 with the stored 7 and reports PriceType 3.
    pricing_->setCurrentIndex(std::clamp(m.PriceType, 0, pricing_->count() - 1));
    payment_->setCurrentIndex(std::clamp(m.AccountType, 0, payment_->count() - 1));
    // A stored ExpireDate of 0 or less shows NoExpiry, which displays as "Never".
    expire_->setDate(m.ExpireDate > 0 ? platform::toQDateTime(m.ExpireDate).date() : NoExpiry);
    // Debt is only shown; changes never reads it back.
    debt_->setText(money_(m.Debt));
    showing_ = false;
}

void MemberInfo::display(const desk::Member& member, bool online, const QString& createdText) {
    showFields(member);
    created_->setText(QStringLiteral("%1: %2").arg(tx("Create Date"), createdText));
    status_->setText(
        QStringLiteral("%1: %2").arg(tx("Status"), online ? tx("Online") : tx("Offline")));
}

void MemberInfo::displayNew(const desk::Member& defaults) {
    showFields(defaults);
    created_->setText(QStringLiteral("%1: %2").arg(tx("Create Date"), tx("N/A")));
    status_->setText(QStringLiteral("%1: %2").arg(tx("Status"), tx("Offline")));
    // Unlike display, which leaves the picture box untouched, a new row resets the box to the
    // placeholder.
    picture_->showPicture({});
}

void MemberInfo::applyRights(const operators::TCashier* cashier, bool newRow) {
    // A null cashier counts as admin, so every right is allowed.
    const bool admin = !cashier || cashier->Admin();
    auto may = [&](Right right) { return admin || !cashier->Denied(right); };
    // On a new row, the name and password boxes stay enabled whatever the rights.
    userName_->setEnabled(newRow || may(Right::ChangeMemberUsername));
    password_->setEnabled(newRow || may(Right::ChangeMemberPassword));
    active_->setEnabled(may(Right::ChangeMemberActive));
    // Denied number boxes become read-only, and the combos and checkbox are disabled.
    remain_->setReadOnly(!may(Right::ChangeMemberRemainTime));
    discount_->setReadOnly(!may(Right::ChangeMemberDiscount));
    price_->setReadOnly(!may(Right::ChangeMemberPrice));
    pricing_->setEnabled(may(Right::ChangeMemberPricingOptions));
    payment_->setEnabled(may(Right::ChangeMemberPaymentType));
    // Used time can be changed by an admin only; no per-right check applies.
    used_->setReadOnly(!admin);
}

platform::TDateTime MemberInfo::expireValue() const {
    const QDate day = expire_->date();
    // NoExpiry gives 0 ("never"); any other day gives that day's midnight.
    return day == NoExpiry ? 0 : platform::toTDateTime(QDateTime(day, QTime(0, 0)));
}

desk::MemberEdit MemberInfo::changes(const desk::Member& s, bool withPassword) const {
    desk::MemberEdit e;
    // Sets the optional only when the texts differ, so an unset field means unchanged.
    auto text = [](std::optional<QString>& field, const QString& typed, const QString& stored) {
        if (typed != stored)
            field = typed;
    };
    // Only the user name is trimmed before comparing. A typed " bob " against a stored "bob" is no
    // change, while other fields compare untrimmed.
    text(e.UserName, userName_->text().trimmed(), s.UserName);
    // The password is sent only when withPassword is true and the trimmed typed text is not empty.
    if (withPassword && !typedPassword().isEmpty())
        e.Password = typedPassword();
    text(e.FirstName, firstName_->text(), s.FirstName);
    text(e.LastName, lastName_->text(), s.LastName);
    text(e.Email, email_->text(), s.Email);
    text(e.Phone, phone_->text(), s.Phone);
    text(e.Address, address_->text(), s.Address);
    text(e.Web, web_->text(), s.Web);
    text(e.Memo, memo_->toPlainText(), s.Memo);
    if (active_->isChecked() != s.Active)
        e.Active = active_->isChecked();
    if (payment_->currentIndex() != s.AccountType)
        e.AccountType = payment_->currentIndex();
    if (pricing_->currentIndex() != s.PriceType)
        e.PriceType = pricing_->currentIndex();
    if (!sameCents(price_->value(), s.MemberPrice))
        e.MemberPrice = price_->value();
    if (!sameCents(discount_->value(), s.Discount))
        e.Discount = discount_->value();
    if (remain_->value() != s.RemainTime)
        e.RemainTime = remain_->value();
    if (used_->value() != s.UsedTime)
        e.UsedTime = used_->value();
    const platform::TDateTime expiry = expireValue();
    // Only the whole-number parts are compared. For example, a stored 10.75 and a box value of
    // 10.0 both floor to 10, so no change is reported.
    if (std::floor(expiry) != std::floor(s.ExpireDate))
        e.ExpireDate = expiry;
    return e;
}

desk::NewMember MemberInfo::newMember() const {
    desk::NewMember m;
    // Only these fields are filled; any other NewMember fields keep their defaults.
    m.UserName = typedName();
    m.Password = typedPassword();
    m.RemainTime = remain_->value();
    m.AccountType = payment_->currentIndex();
    m.PriceType = pricing_->currentIndex();
    m.MemberPrice = price_->value();
    m.Discount = discount_->value();
    m.ExpireDate = expireValue();
    return m;
}

void MemberInfo::markNameEditing(bool editing) {
    // An empty style sheet returns the box to its default colours.
    userName_->setStyleSheet(
        editing ? QStringLiteral("QLineEdit { background: red; color: white; }") : QString());
}

} // namespace lanora::ui
