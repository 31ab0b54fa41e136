#include "ui/reports/cash_book_dialog.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/money.h"
#include "sessions/price_format.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace lanora::ui {

using desk::CashEntry;
using lang::tx;

namespace {

// The record keeps 30 characters of a description: the box takes no more.
constexpr int DescriptionLength = 30;

// A green plus for income, a red minus for an expense: the list reads at a glance.
QIcon typeIcon(CashEntry::Type type) {
    const bool income = type == CashEntry::Type::Income;
    QPixmap picture(16, 16);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(income ? QColor(0x2e, 0x8b, 0x3e) : QColor(0xc0, 0x30, 0x30));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(4, 7, 8, 2));
    if (income)
        painter.drawRect(QRectF(7, 4, 2, 8));
    return QIcon(picture);
}

const char* typeCaption(CashEntry::Type type) {
    return type == CashEntry::Type::Income ? "Income" : "Expense";
}

} // namespace

CashBookDialog::CashBookDialog(desk::ServerRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime), prompt_(reportPromptBoxes(this)),
      description_(new QLineEdit(this)), amount_(new QDoubleSpinBox(this)),
      type_(new QComboBox(this)), list_(new QTreeWidget(this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)), total_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Cash"));
    description_->setMaxLength(DescriptionLength);
    amount_->setRange(0, 99'999'999.99);
    amount_->setDecimals(2);
    amount_->setAlignment(Qt::AlignRight);
    amount_->setGroupSeparatorShown(true);
    for (CashEntry::Type t : {CashEntry::Type::Income, CashEntry::Type::Expense})
        type_->addItem(typeIcon(t), QString::fromLatin1(typeCaption(t)));

    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* clear = new QPushButton(QStringLiteral("Clear"), this);
    add->setDefault(true);
    connect(add, &QPushButton::clicked, this, &CashBookDialog::Add);
    connect(delete_, &QPushButton::clicked, this, &CashBookDialog::Delete);
    connect(clear, &QPushButton::clicked, this, &CashBookDialog::Clear);
    connect(description_, &QLineEdit::returnPressed, this, &CashBookDialog::Add);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Description"), description_);
    form->addRow(QStringLiteral("Amount"), amount_);
    form->addRow(QStringLiteral("Type"), type_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(add);
    buttons->addWidget(delete_);
    buttons->addWidget(clear);

    list_->setColumnCount(3);
    list_->setHeaderLabels(
        {QStringLiteral("Description"), QStringLiteral("Amount"), QStringLiteral("Type")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(DescriptionColumn, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(AmountColumn, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(TypeColumn, QHeaderView::ResizeToContents);
    list_->headerItem()->setTextAlignment(AmountColumn, Qt::AlignRight | Qt::AlignVCenter);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { delete_->setEnabled(!list_->selectedItems().isEmpty()); });
    delete_->setEnabled(false);

    QFont bold = total_->font();
    bold.setBold(true);
    total_->setFont(bold);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &CashBookDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &CashBookDialog::reject);
    // Enter adds the typed entry; OK is a deliberate click.
    box->button(QDialogButtonBox::Ok)->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);
    layout->addWidget(total_);
    layout->addWidget(box);
    resize(520, 460);
    TranslateForm(this);
    showTotal();
}

void CashBookDialog::Add() {
    if (amount_->value() <= 0) {
        prompt_.warn(tx("Please enter an amount above 0."));
        amount_->setFocus();
        return;
    }
    CashEntry entry;
    entry.description = description_->text().trimmed();
    entry.amount = platform::roundCurrency(amount_->value());
    entry.type = CashEntry::Type(type_->currentIndex());
    entries_ << entry;

    auto* item = new QTreeWidgetItem(list_);
    item->setIcon(DescriptionColumn, typeIcon(entry.type));
    item->setText(DescriptionColumn, entry.description);
    item->setText(AmountColumn, sessions::FormatMoney(entry.amount, runtime_.hub().Currency()));
    item->setTextAlignment(AmountColumn, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(TypeColumn, tx(typeCaption(entry.type)));
    showTotal();
    description_->clear();
    amount_->setValue(0);
    description_->setFocus();
}

void CashBookDialog::Delete() {
    QList<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems())
        rows << list_->indexOfTopLevelItem(item);
    if (rows.isEmpty() || !prompt_.ask(tx("Are you sure to delete selected items?")))
        return;
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int row : rows) {
        delete list_->takeTopLevelItem(row);
        entries_.removeAt(row);
    }
    showTotal();
}

void CashBookDialog::Clear() {
    if (entries_.isEmpty() || !prompt_.ask(tx("Are you sure to clear all items?")))
        return;
    list_->clear();
    entries_.clear();
    showTotal();
}

void CashBookDialog::accept() {
    try {
        desk::recordCashBook(runtime_.journal(), entries_);
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
        return;
    }
    QDialog::accept();
}

void CashBookDialog::showTotal() {
    const double total = platform::fromCurrency(desk::cashBookTotal(entries_));
    total_->setText(QStringLiteral("%1: %2").arg(
        tx("Total"), sessions::FormatMoney(total, runtime_.hub().Currency())));
}

} // namespace lanora::ui
