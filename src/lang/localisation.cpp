/*
 * Keeps track of which language data file is active. The choice is stored in the selection ini
 * file in the language folder, and the data file is read from its Data subfolder into the shared
 * translation table. The language code comes from the description ini whose File matches.
 * initialise sets the starting state and selectLanguage swaps it later; both end by rereading
 * every description file through listLanguages.
 */
#include "lang/localisation.h"

#include "platform/ini_file.h"
#include "platform/registry.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace lanora::lang {

namespace {

const QString LanguageSection = QStringLiteral("Language");
const QString LanguageKey = QStringLiteral("Language");
const QString UpdatedKey = QStringLiteral("updated");
const QString InfoSection = QStringLiteral("Info");

} // namespace

// Rejects anything that could reach another folder or be cut short at a zero character: "fr.lng"
// passes, while "../fr.lng", "Data/fr.lng" and "." do not.
bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

Localisation::Localisation(platform::HomeFolder home, TranslationTable& table)
    : home_(std::move(home)), table_(table) {}

QString Localisation::languageFolder() const {
    return home_.file(platform::files::LanguageFolder);
}

QString Localisation::selectionFile() const {
    return languageFolder() + QLatin1Char('/') + platform::files::LngIni;
}

QString Localisation::dataFile(const QString& fileName) const {
    return languageFolder() + QStringLiteral("/Data/") + fileName;
}

void Localisation::initialise(const platform::Registry& registry, const QString& settingsKey) {
    table_.clear();
    selectedFile_.clear();
    QDir().mkpath(languageFolder());

    platform::IniFile selection(selectionFile());
    // The updated flag makes the registry takeover happen once. It is set to 1 even when the
    // registry holds nothing usable, so later starts never read the registry again.
    if (selection.readInteger(LanguageSection, UpdatedKey, 0) == 0) {
        try {
            const std::optional<QString> old =
                registry.readString(platform::RegRoot::LocalMachine, settingsKey, LanguageKey);
            if (old && !old->isEmpty())
                selection.writeString(LanguageSection, LanguageKey, *old);
        } catch (const platform::RegistryTypeError&) {
            // A value of another type is no selection.
        }
        selection.writeInteger(LanguageSection, UpdatedKey, 1);
        selection.save();
    }

    selectedFile_ = selection.readString(LanguageSection, LanguageKey);
    // A name that fails the check, or a file that cannot be read or decoded, leaves the table
    // cleared and unloaded.
    if (isPlainFileName(selectedFile_)) {
        if (const auto pairs = readLanguageFile(dataFile(selectedFile_)))
            table_.assign(*pairs);
    }
    refreshLanguageCode();
}

bool Localisation::selectLanguage(const QString& fileName,
                                  const std::function<void()>& translateWindows) {
    // The file is read and the choice stored before the windows or the table change.
    if (!isPlainFileName(fileName))
        return false;
    const auto pairs = readLanguageFile(dataFile(fileName));
    if (!pairs)
        return false;
    platform::IniFile selection(selectionFile());
    const QString previous = selection.readString(LanguageSection, LanguageKey);
    selection.writeString(LanguageSection, LanguageKey, fileName);
    if (!selection.save())
        return false;

    bool switched = false;
    try {
        if (translateWindows) {
            // The reverse flag holds only for the first translateWindows call. That call maps the
            // windows' translated texts back to base texts before the new table is assigned.
            ReverseLookup back(table_);
            translateWindows();
        }
        table_.assign(*pairs);
        selectedFile_ = fileName;
        // From here a throw keeps the new selection stored, since the table already matches it.
        switched = true;
        refreshLanguageCode();
        if (translateWindows)
            translateWindows();
    } catch (const std::exception&) {
        // Still on the old language: the stored selection must say so too.
        if (!switched) {
            // previous was read before the overwrite, so restoring it makes the ini agree with the
            // unchanged table.
            selection.writeString(LanguageSection, LanguageKey, previous);
            selection.save();
        }
        return false;
    }
    return true;
}

QString Localisation::selectedLanguageCaption() const {
    return QStringLiteral("%1: %2").arg(Translate(texts::LanguageFile), selectedFile_);
}

QVector<LanguageDescription> Localisation::listLanguages() const {
    const QDir folder(languageFolder());
    QVector<LanguageDescription> languages;
    const QStringList names =
        folder.entryList({QStringLiteral("*.ini")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& iniName : names) {
        const platform::IniFile ini(folder.filePath(iniName));
        LanguageDescription d;
        d.name = ini.readString(InfoSection, QStringLiteral("Name"));
        if (d.name.isEmpty())
            continue;
        d.description = ini.readString(InfoSection, QStringLiteral("Description"));
        d.date = ini.readString(InfoSection, QStringLiteral("Date"));
        d.version = ini.readString(InfoSection, QStringLiteral("Version"));
        d.file = ini.readString(InfoSection, QStringLiteral("File"));
        d.lang = ini.readString(InfoSection, QStringLiteral("Lang"));
        if (d.lang.isEmpty())
            d.lang = QStringLiteral("en");
        const QString icon = ini.readString(InfoSection, QStringLiteral("Icon"));
        const QString iconPath = folder.filePath(QStringLiteral("Icons/") + icon);
        // iconPath stays empty unless the name passes the check and names an existing file.
        if (isPlainFileName(icon) && QFileInfo(iconPath).isFile())
            d.iconPath = iconPath;
        // An empty File never counts as selected, even when no language is selected.
        d.selected = !d.file.isEmpty() && d.file == selectedFile_;
        languages.append(d);
    }
    // A stable sort keeps the folder's name order among names that differ only in case.
    std::stable_sort(languages.begin(), languages.end(),
                     [](const LanguageDescription& a, const LanguageDescription& b) {
                         return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
                     });
    return languages;
}

void Localisation::refreshLanguageCode() {
    // The code stays "en" when no description matches the selected file; when several match, the
    // first in sorted order wins.
    languageCode_ = QStringLiteral("en");
    for (const LanguageDescription& d : listLanguages()) {
        if (d.selected) {
            languageCode_ = d.lang;
            break;
        }
    }
}

} // namespace lanora::lang
