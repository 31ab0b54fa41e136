/*
 * Edits the café catalogue in a dialog: the form boxes hold one item, and the list below shows
 * every item read from the catalogue. Selecting a row copies its values into the boxes. Add hands
 * the boxes' item to desk::saveCafeItem, then reloads the list and reselects the item by name.
 * Delete removes the selected row's name after a yes/no question and reloads. Exceptions from the
 * catalogue reach the operator through prompt_, which setPrompt can replace. Every reload rebuilds
 * all rows, so any selection after it comes only from select().
 */
#include "ui/cafe/cafe_editor.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "server/vorn_class.h"
#include "sessions/price_format.h"
#include "ui/time_dialog_fields.h"
#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lanora::ui {

using lang::tx;

namespace {

const QString DeleteQuestion = QStringLiteral("Are you sure to delete selected items?");

// Names and barcodes are keys typed at a till: always upper case.
void forceUpperCase(QLineEdit* edit) {
    // textEdited fires only for the operator's typing, not for setText, so rewriting the text here
    // does not run the handler again. setText moves the cursor to the end, so its old position is
    // put back, and typing in the middle of a name keeps its place.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        // Text that is already upper case is left alone, so an ordinary keystroke does not reset
        // the text or the cursor.
        if (upper == text)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(cursor);
    });
}

} // namespace

// ask is true only for Yes, and exec is true only when the dialog was accepted. Each lambda
// captures parent, so the boxes open over that widget.
DeskPrompt cafePromptBoxes(QWidget* parent) {
    DeskPrompt prompt;
    prompt.ask = [parent](const QString& question) {
        return QMessageBox::question(parent, tx("Confirm"), question,
                                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    prompt.error = [parent](const QString& text) {
        QMessageBox::critical(parent, tx("Error"), text);
    };
    prompt.inform = [parent](const QString& text) {
        QMessageBox::information(parent, tx("Information"), text);
    };
    prompt.exec = [](QDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
    return prompt;
}

// The members are built in the header's declaration order. prompt_ already has this dialog as the
// message boxes' parent.
CafeEditor::CafeEditor(desk::ServerRuntime& runtime, QWidget* parent)
    : QDialog(parent), runtime_(runtime), catalogue_{runtime.database()},
      prompt_(cafePromptBoxes(this)), name_(new QLineEdit(this)), barcode_(new QLineEdit(this)),
      price_(new QLineEdit(this)), qty_(new QSpinBox(this)), list_(new QTreeWidget(this)),
      add_(new QPushButton(QStringLiteral("Add"), this)),
      delete_(new QPushButton(QStringLiteral("Delete"), this)) {
    setObjectName(QStringLiteral("frmCafe"));
    setWindowTitle(QStringLiteral("Cafeteria"));
    name_->setMaxLength(50); // what a PC's menu record holds
    forceUpperCase(name_);
    forceUpperCase(barcode_);
    // The validator accepts up to nine whole digits and an optional dot or comma with up to two
    // decimals, such as "12,5", "3." or an empty box. It is parented to price_, so it goes away
    // with the box.
    price_->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,9}([.,]\\d{0,2})?")), price_));
    qty_->setRange(0, 1'000'000);

    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels({QStringLiteral("Item Name"), QStringLiteral("Unit Price"),
                            QStringLiteral("Qty"), QStringLiteral("Barcode"), QString()});
    // The hidden column keeps the raw price with four decimals (2.5 is kept as "2.5000").
    // selectionChanged reads that column back instead of parsing the currency-formatted text.
    list_->setColumnHidden(PlainPriceColumn, true);
    // Every price, stock and thirteen-digit barcode is read whole; the name takes the rest.
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list_->header()->setMinimumSectionSize(72);
    list_->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    // The last column is the hidden plain price, so the name column is the one that stretches
    // instead.
    list_->header()->setStretchLastSection(false);
    // Only the header is aligned here; reload gives each row the same right alignment for price
    // and quantity.
    for (int c : {PriceColumn, QtyColumn})
        list_->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);

    auto* boxes = new QFormLayout;
    boxes->addRow(QStringLiteral("Item Name"), name_);
    boxes->addRow(QStringLiteral("Barcode"), barcode_);
    boxes->addRow(QStringLiteral("Unit Price"), price_);
    boxes->addRow(QStringLiteral("Qty"), qty_);
    auto* close = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close->button(QDialogButtonBox::Close)->setText(QStringLiteral("Close"));
    connect(close, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addLayout(buttons);
    layout->addWidget(list_, 1);

    connect(add_, &QPushButton::clicked, this, &CafeEditor::Add);
    connect(delete_, &QPushButton::clicked, this, &CafeEditor::Delete);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CafeEditor::selectionChanged);
    TranslateForm(this);
    // The first reload also runs selectionChanged with nothing selected, so the dialog opens with
    // empty boxes and Delete disabled.
    reload();
    resize(560, 480);
}

void CafeEditor::reload() {
    const net::TCurrencyInfo& currency = runtime_.hub().Currency();
    list_->clear();
    for (const desk::CafeItem& item : catalogue_.LoadCafeItems())
        list_->addTopLevelItem(new QTreeWidgetItem(
            {item.name, sessions::FormatMoney(item.price, currency), QString::number(item.qty),
             item.barcode, QString::number(item.price, 'f', 4)}));
    // The alignment is set after all rows exist, because each QTreeWidgetItem carries its own
    // alignment.
    for (int c : {PriceColumn, QtyColumn})
        for (int i = 0; i < list_->topLevelItemCount(); ++i)
            list_->topLevelItem(i)->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    // This call makes the boxes and Delete follow the list's selection after the rebuild, which is
    // empty unless select() runs afterwards.
    selectionChanged();
}

void CafeEditor::selectionChanged() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    const QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.front();
    name_->setText(item ? item->text(NameColumn) : QString());
    barcode_->setText(item ? item->text(BarcodeColumn) : QString());
    // amountText turns the plain number back into box text, so Add can read the price again
    // through amountOf.
    price_->setText(item ? amountText(item->text(PlainPriceColumn).toDouble()) : QString());
    qty_->setValue(item ? item->text(QtyColumn).toInt() : 0);
    delete_->setEnabled(item != nullptr);
}

void CafeEditor::select(const QString& name) {
    // The match is exact on the name column only; with no match the current item is left as it
    // was.
    const QList<QTreeWidgetItem*> found = list_->findItems(name, Qt::MatchExactly, NameColumn);
    if (!found.isEmpty())
        list_->setCurrentItem(found.front());
}

void CafeEditor::Add() {
    desk::CafeItem item;
    item.name = name_->text().trimmed();
    item.barcode = barcode_->text().trimmed();
    item.price = amountOf(price_->text());
    item.qty = qty_->value();
    try {
        // A false result means nothing was stored: the list and the boxes stay as they were, so
        // the operator can correct the entry.
        if (!desk::saveCafeItem(catalogue_, item))
            return;
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
        return;
    }
    reload();
    // The row is looked up by the upper-cased name; if no row is listed under that name, nothing
    // is selected.
    select(item.name.toUpper());
}

void CafeEditor::Delete() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty() || !prompt_.ask(lang::Translate(DeleteQuestion)))
        return;
    try {
        // The row's name is the catalogue key, so the delete is done by name.
        catalogue_.DeleteCafeItemDB(selected.front()->text(NameColumn));
    } catch (const std::exception& e) {
        prompt_.error(QString::fromUtf8(e.what()));
    }
    // The reload runs even after an exception, so the list always shows the catalogue as it now
    // stands.
    reload();
}

} // namespace lanora::ui
