#pragma once

#include "lang/translation_table.h"
#include "platform/paths.h"

#include <QString>
#include <QVector>

#include <functional>

namespace lanora::platform {
class Registry;
}

namespace lanora::lang {

// One language as its description file ("*.ini" in the language folder, section "Info")
// tells it.
struct LanguageDescription {
    QString name, description, date, version;
    QString file; // the data file's name in the folder "Data" of the language folder
    QString
        iconPath; // the picture in "Icons", empty when the description names none or it is missing
    QString lang; // short language code, "en" when the description has none
    bool selected = false;
};

// The texts the language switch reports with; callers pass them through Translate.
namespace texts {
inline const QString Information = QStringLiteral("Information");
inline const QString LanguageSelected = QStringLiteral("New language file has been selected");
inline const QString LanguageChangeFailed = QStringLiteral(
    "An error occured while trying to change language file. Please contact to your administrator.");
inline const QString LanguageFile = QStringLiteral("Language file");
} // namespace texts

// The language folder ("Language" in the home folder), its selection file "lng.ini" and the
// data files, filling one translation table.
class Localisation {
public:
    Localisation(platform::HomeFolder home, TranslationTable& table);

    QString languageFolder() const;

    // At start: empty table, the folder made, the selection taken over once from the older
    // place in the registry (the string "Language" below settingsKey in the machine root),
    // the selected data file loaded. Never fails: without a usable file the program stays in
    // its base language.
    void initialise(const platform::Registry& registry, const QString& settingsKey);

    // Switches to the data file of that name. translateWindows translates the open windows;
    // it runs once with the table reversed (back to the base texts) and once with the new
    // table. False, with the language, the selection and the windows unchanged, when the file
    // cannot be loaded or the selection cannot be stored.
    bool selectLanguage(const QString& fileName,
                        const std::function<void()>& translateWindows = {});

    // The name stored in "lng.ini"; empty when none is selected.
    QString selectedFile() const { return selectedFile_; }
    // Whether the selected language's data file was loaded (the entry routine asks for a
    // language when not).
    bool isLanguageLoaded() const { return table_.isLoaded(); }
    QString currentLanguageCode() const { return languageCode_; }
    // "Language file: <selected name>" as the language dialog shows it.
    QString selectedLanguageCaption() const;

    // Every language described in the folder, sorted by name, the selected one marked.
    QVector<LanguageDescription> listLanguages() const;

private:
    platform::HomeFolder home_;
    TranslationTable& table_;
    QString selectedFile_;
    QString languageCode_ = QStringLiteral("en");

    QString selectionFile() const;
    QString dataFile(const QString& fileName) const;
    void refreshLanguageCode();
};

// A data file, icon or description name must stay inside its folder.
bool isPlainFileName(const QString& name);

} // namespace lanora::lang
