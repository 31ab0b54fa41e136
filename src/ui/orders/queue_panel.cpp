/*
 * Shows the stored waiting queue as time, user and host rows, lets the operator add a customer
 * with an optional PC or delete selected entries, and offers a freed PC to a waiting customer.
 * Every change goes to the queue in the runtime's cafeteria desk, after which listEntries rebuilds
 * the rows from the stored entries; reload also refills the PC choices and runs at construction
 * and each time the tab is shown.
 */
#include "ui/orders/queue_panel.h"

#include "desk/cafeteria_desk.h"
#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "platform/datetime.h"
#include "ui/orders/listing_combo.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

enum Column { TimeColumn, UserColumn, HostColumn, ColumnCount };

// Each row keeps its queue entry id under this role in the time column, so Delete removes by id
// rather than by user or position.
constexpr int IdRole = Qt::UserRole;

// What "PC" shows for any PC.
const QString AnyPc = QStringLiteral("NA");

// A customer queued today is known by the time alone; the date shows only when it helps.
QString entryTime(platform::TDateTime time, platform::TDateTime now) {
    // Compares calendar dates, so an entry queued at 23:50 yesterday shows its date at 00:10 today
    // even though only twenty minutes passed.
    const QDateTime at = platform::toQDateTime(time);
    if (at.date() == platform::toQDateTime(now).date())
        return QLocale().toString(at.time(), QLocale::ShortFormat);
    return QLocale().toString(at, QLocale::ShortFormat);
}

} // namespace

QueuePanel::QueuePanel(desk::ServerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), prompt_(orderPromptBoxes(this)),
      list_(new QTreeWidget(this)), user_(new QLineEdit(this)),
      pc_(new ListingCombo([&runtime] { return QStringList{AnyPc} + hostNames(runtime); }, this)),
      add_(new QPushButton(tx("Add"), this)), delete_(new QPushButton(tx("Delete"), this)) {
    list_->setColumnCount(ColumnCount);
    list_->setHeaderLabels({tx("Time"), tx("User"), tx("Host")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Columns fit their contents except User, which takes the spare width; the last-section
    // stretch is turned off so Host does not take it instead.
    list_->header()->setSectionResizeMode(UserColumn, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    auto* form = new QFormLayout;
    form->addRow(tx("User"), user_);
    form->addRow(tx("PC"), pc_);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(delete_);
    layout->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &QueuePanel::Add);
    connect(user_, &QLineEdit::returnPressed, this, &QueuePanel::Add);
    connect(delete_, &QPushButton::clicked, this, &QueuePanel::Delete);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { delete_->setEnabled(!list_->selectedItems().isEmpty()); });
    reload();
}

QComboBox& QueuePanel::pcBox() {
    return *pc_;
}

void QueuePanel::showEvent(QShowEvent* event) {
    reload();
    QWidget::showEvent(event);
}

void QueuePanel::reload() {
    pc_->reload();
    pc_->setCurrentIndex(0);
    listEntries();
}

void QueuePanel::listEntries() {
    list_->clear();
    for (const desk::QueueEntry& e : runtime_.cafe().queue().entries()) {
        auto* row = new QTreeWidgetItem(list_);
        row->setText(TimeColumn, entryTime(e.time, runtime_.clock().now()));
        row->setText(UserColumn, e.user);
        row->setText(HostColumn, e.host);
        row->setData(TimeColumn, IdRole, e.id);
    }
    // The rebuilt list has no selection, so Delete starts disabled until a row is picked.
    delete_->setEnabled(false);
}

void QueuePanel::Add() {
    // A blank or whitespace-only user is ignored silently, yet the untrimmed text is what gets
    // queued.
    if (user_->text().trimmed().isEmpty())
        return;
    desk::QueueRefusal why = desk::QueueRefusal::None;
    const std::optional<desk::QueueEntry> entry =
        runtime_.cafe().queue().add(user_->text(), pc_->currentText(), &why);
    // Only these two refusals stop here and keep the typed entry; any other outcome relists and
    // clears the form.
    if (why == desk::QueueRefusal::AlreadyQueued) {
        prompt_.inform(tx("This user is already in your queue."));
        return;
    }
    if (why == desk::QueueRefusal::NotStored) {
        prompt_.error(tx("The queue could not be stored."));
        return;
    }
    listEntries();
    user_->clear();
    pc_->setCurrentIndex(0);
}

void QueuePanel::Delete() {
    const QList<QTreeWidgetItem*> chosen = list_->selectedItems();
    // One confirmation covers every selected row; each is removed by the id stored in its time
    // column.
    if (chosen.isEmpty() || !prompt_.ask(tx("Are you sure to delete selected user from queue?")))
        return;
    for (const QTreeWidgetItem* row : chosen)
        runtime_.cafe().queue().remove(row->data(TimeColumn, IdRole).toUInt());
    listEntries();
}

void QueuePanel::offer(const desk::QueueEntry& entry, const QString& host) {
    settings::SettingsStore& store = runtime_.settingsStore();
    // The dialog is parented to the top window and its box is preset from the stored AutoDelete
    // answer.
    QueueUserDialog dialog(entry, host, entryTime(entry.time, runtime_.clock().now()),
                           store.ReadAutoDelete(), window());
    // Cancel leaves both the queue entry and the stored answer unchanged.
    if (!prompt_.exec(dialog))
        return;
    const bool remove = dialog.removeBox().isChecked();
    if (remove)
        runtime_.cafe().queue().remove(entry.id);
    // The box's state is kept as the next preset whether or not it was checked.
    store.SetAutoDelete(remove);
    listEntries();
}

QueueUserDialog::QueueUserDialog(const desk::QueueEntry& entry, const QString& host,
                                 const QString& queuedAt, bool remove, QWidget* parent)
    : QDialog(parent), user_(new QLabel(entry.user, this)), details_(new QLabel(this)),
      remove_(new QCheckBox(tx("Remove from Queue"), this)) {
    setWindowTitle(tx("Queue User"));
    QFont bold = user_->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.5);
    user_->setFont(bold);
    user_->setAlignment(Qt::AlignCenter);
    details_->setText(
        QStringLiteral("%1 %2\n%3 %4").arg(tx("Queue Time:"), queuedAt, tx("Host:"), host));
    remove_->setChecked(remove);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(user_);
    layout->addWidget(details_);
    layout->addWidget(remove_);
    layout->addWidget(buttons);
}

} // namespace lanora::ui
