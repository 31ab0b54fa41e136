#include "ui/language_dialog.h"

#include "ui/translate_form.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace lanora::ui {

LanguageDialog::LanguageDialog(const lang::Localisation& localisation, QWidget* parent)
    : QDialog(parent), languages_(localisation.listLanguages()), list_(new QListWidget(this)),
      selected_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Language"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(list_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(selected_);
    layout->addWidget(buttons);
    TranslateForm(this);
    // Language names and the file name are shown as they are.
    for (const lang::LanguageDescription& language : languages_) {
        auto* item = new QListWidgetItem(QIcon(language.iconPath), language.name, list_);
        item->setToolTip(language.description);
        if (language.selected)
            list_->setCurrentItem(item);
    }
    selected_->setText(localisation.selectedLanguageCaption());
}

QString LanguageDialog::chosenFile() const {
    const int row = list_->currentRow();
    return row >= 0 && row < languages_.size() ? languages_[row].file : QString();
}

} // namespace lanora::ui
