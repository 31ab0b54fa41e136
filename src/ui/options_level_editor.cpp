/*
 * Builds two dialogs: one edits an operator level as a name plus two lists of checkable items
 * whose bits make up 64-bit masks, and one collects the fields of a new operator account. Each
 * check item carries its bit number under Qt::UserRole. setLevel turns masks into check states,
 * and restrictions() and windows() turn check states back into masks, so a mask round-trips
 * through the dialog. OperatorEditor keeps no pointers to its boxes; field() finds them again by
 * the object names given at construction.
 */
#include "ui/options_level_editor.h"

#include "lang/translation_table.h"
#include "operators/rights.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanora::ui {

namespace {

using lang::tx;

// Creates one unchecked, user-checkable item per caption, in the order of the array. Each item
// keeps its caption's bit under Qt::UserRole for checkFromMask and maskOf, and its tooltip repeats
// the full caption text.
template <std::size_t N>
QListWidget* checkList(const char* name, const std::array<operators::FlagCaption, N>& captions,
                       QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    for (const operators::FlagCaption& c : captions) {
        auto* item = new QListWidgetItem(tx(c.caption), list);
        item->setData(Qt::UserRole, c.bit);
        item->setToolTip(item->text());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    return list;
}

void checkFromMask(QListWidget* list, qint64 mask) {
    for (int i = 0; i < list->count(); ++i) {
        const int bit = list->item(i)->data(Qt::UserRole).toInt();
        // Each item tests its own bit, so item order need not follow bit order; for example, a
        // mask of 5 checks the items carrying bits 0 and 2. Bits set in the mask that no item
        // carries are ignored.
        list->item(i)->setCheckState((mask >> bit) & 1 ? Qt::Checked : Qt::Unchecked);
    }
}

qint64 maskOf(const QListWidget* list) {
    qint64 mask = 0;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            mask |= qint64(1) << list->item(i)->data(Qt::UserRole).toInt();
    return mask;
}

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // Wiring accepted to accept and rejected to reject makes the dialog's exec end with the result
    // of the pressed button.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

} // namespace

LevelEditor::LevelEditor(QWidget* parent)
    : QDialog(parent), name_(new QLineEdit(this)),
      rights_(checkList("Restrictions", operators::rightCaptions(), this)),
      windows_(checkList("Windows", operators::windowCaptions(), this)) {
    setWindowTitle(tx("Operator Level"));
    name_->setObjectName(QStringLiteral("LevelName"));
    auto* form = new QFormLayout;
    form->addRow(tx("Level Name"), name_);
    auto* pages = new QTabWidget(this);
    pages->addTab(rights_, tx("Restrictions"));
    pages->addTab(windows_, tx("Invisible Windows"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pages);
    layout->addWidget(okCancel(this));
    resize(420, 520);
}

void LevelEditor::setLevel(const QString& name, qint64 restrictions, qint64 windows) {
    name_->setText(name);
    checkFromMask(rights_, restrictions);
    checkFromMask(windows_, windows);
}

QString LevelEditor::levelName() const {
    return name_->text();
}
qint64 LevelEditor::restrictions() const {
    return maskOf(rights_);
}
qint64 LevelEditor::windows() const {
    return maskOf(windows_);
}

OperatorEditor::OperatorEditor(const QStringList& levels, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tx("Add/Edit Operator"));
    auto* form = new QFormLayout;
    auto add = [&](const char* name, const char* caption, bool secret = false) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        form->addRow(tx(caption), edit);
    };
    add("Username", "Username");
    add("Password", "Password", true);
    add("LastName", "Last Name");
    add("FirstName", "First Name");
    add("Email", "Email");
    auto* level = new QComboBox(this);
    level->setObjectName(QStringLiteral("Level"));
    level->addItems(levels);
    form->addRow(tx("Operator Level"), level);
    add("HintQuestion", "Hint Question for Password Reminder Service");
    add("HintAnswer", "Answer for Hint Question");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(okCancel(this));
}

QString OperatorEditor::field(const char* name) const {
    const QString objectName = QLatin1String(name);
    // The combo box is looked up before the line edits, so "Level" returns the selected level's
    // text. A name that no child carries yields an empty string.
    if (auto* box = findChild<QComboBox*>(objectName))
        return box->currentText();
    if (auto* edit = findChild<QLineEdit*>(objectName))
        return edit->text();
    return {};
}

} // namespace lanora::ui
