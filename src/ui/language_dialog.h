#pragma once

#include "lang/localisation.h"
#include "ui/operator_prompts.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>

namespace lanora::ui {

// Chooses the language of the program among the descriptions in the language folder.
class LanguageDialog : public QDialog {
    Q_OBJECT
public:
    LanguageDialog(const lang::Localisation& localisation, QWidget* parent = nullptr);

    QListWidget& list() { return *list_; }
    // The data file of the chosen language; empty when none is chosen.
    QString chosenFile() const;

private:
    QVector<lang::LanguageDescription> languages_;
    QListWidget* list_;
    QLabel* selected_;
};

// At start, before the main window exists: without a loaded language, and when the language
// folder offers any, the operator picks one. The choice is loaded, stored and reported as a
// switch at run time is; Cancel, or OK with nothing picked, keeps the base language.
void chooseLanguageAtStart(lang::Localisation& localisation, const OperatorPrompts& messages);

} // namespace lanora::ui
