/*
 * Lists the languages a Localisation offers, makes the selected one current, and reports the file
 * of the row the operator selected. chooseLanguageAtStart shows this list only when no language is
 * loaded and some are offered. It then asks the Localisation to select the chosen file and tells
 * the operator whether that worked.
 */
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
    // Translation runs before the rows are added, so it never touches the language names or
    // descriptions.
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
    // The current row alone is no choice: the list makes its first row current as soon as it
    // gets the focus, before the operator has picked anything.
    const QModelIndexList chosen = list_->selectionModel()->selectedRows();
    if (chosen.isEmpty())
        return {};
    const int row = chosen.first().row();
    // A row past the end of the descriptions gives an empty file, the same as no choice.
    return row < languages_.size() ? languages_[row].file : QString();
}

void chooseLanguageAtStart(lang::Localisation& localisation, const OperatorPrompts& messages) {
    if (localisation.isLanguageLoaded() || localisation.listLanguages().isEmpty())
        return;
    QString chosen;
    {
        LanguageDialog dialog(localisation);
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.chosenFile();
    }
    // Empty covers both Cancel and OK with no row selected.
    if (chosen.isEmpty())
        return;
    if (localisation.selectLanguage(chosen))
        messages.information(lang::Translate(lang::texts::LanguageSelected));
    else
        messages.error(lang::Translate(lang::texts::LanguageChangeFailed));
}

} // namespace lanora::ui
