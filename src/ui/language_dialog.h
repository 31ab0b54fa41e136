#pragma once

#include "lang/localisation.h"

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

} // namespace lanora::ui
