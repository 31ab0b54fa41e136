/*
 * Tests Localisation against a throwaway home folder that holds a registry file and a Language
 * folder. The folder contains description .ini files, language data under Data/ and the selection
 * file lng.ini. The fixture's helpers write those files, then each test calls initialise,
 * selectLanguage or listLanguages and checks the shared TranslationTable, lng.ini and what
 * Localisation reports. initialise runs first in every test: it creates the folder, may take the
 * selection over from the LocalMachine registry value, and loads the chosen language into the
 * table. The "updated" integer in lng.ini records that this take-over has been done.
 */
#include "lang/localisation.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lanora;
using namespace lanora::lang;
using platform::IniFile;
using platform::RegRoot;

namespace {

using lanora::test::s;

// Section doubles as the key inside that section: lng.ini stores the selection as Language=...
// under [Language], as select and selectionInIni show.
const QString Section = QStringLiteral("Language");
// The registry value is named Section and read under this key; per TakeOverCases only the
// LocalMachine root counts.
const QString Key = platform::ServerKey;

// A home folder with a registry and a language folder that tests fill.
class LanguageFolder : public ::testing::Test {
protected:
    // Members are built in declaration order, so home exists before registry and localisation take
    // paths from it.
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    // The fixture owns the table and lends it to localisation, so tests read translations straight
    // from it.
    TranslationTable table;
    Localisation localisation{home.home(), table};

    QString folder() const { return home.file(QStringLiteral("Language")); }
    QString lngIni() const { return folder() + QStringLiteral("/lng.ini"); }

    // Creates missing parent folders first; when the file can't be opened, ASSERT_TRUE ends only
    // this helper, not the test.
    void writeFile(const QString& relative, const QByteArray& bytes) {
        const QString path = folder() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Places an encoded language file under Data/, which is where a selection given by file name
    // is looked up.
    void writeData(const QString& name, const QVector<TLanguage>& pairs) {
        writeFile(QStringLiteral("Data/") + name, *encodeLanguageData(pairs));
    }
    // Writes one description to the [Info] section; Lang and Icon are left out when empty, so
    // tests see the defaults that listLanguages uses.
    void describe(const QString& iniName, const QString& name, const QString& file,
                  const QString& lang = {}, const QString& icon = {}) {
        IniFile ini(folder() + QLatin1Char('/') + iniName);
        ini.writeString(QStringLiteral("Info"), QStringLiteral("Name"), name);
        ini.writeString(QStringLiteral("Info"), QStringLiteral("File"), file);
        if (!lang.isEmpty())
            ini.writeString(QStringLiteral("Info"), QStringLiteral("Lang"), lang);
        if (!icon.isEmpty())
            ini.writeString(QStringLiteral("Info"), QStringLiteral("Icon"), icon);
        // In a fresh home the folder may not exist yet, and save needs it.
        QDir().mkpath(folder());
        ASSERT_TRUE(ini.save());
    }
    // Stores the user's choice; updated defaults to 1, which makes initialise keep this choice and
    // ignore the registry.
    void select(const QString& name, int updated = 1) {
        QDir().mkpath(folder());
        IniFile ini(lngIni());
        ini.writeString(Section, Section, name);
        ini.writeInteger(Section, QStringLiteral("updated"), updated);
        ASSERT_TRUE(ini.save());
    }
    QString selectionInIni() const { return IniFile(lngIni()).readString(Section, Section); }

    // Two usable languages, German and French, each with data, a description and a language code;
    // the French display name has a non-ASCII letter.
    void standardLanguages() {
        writeData(QStringLiteral("Deutsch.lng"),
                  {{s("Open"), s("Öffnen")}, {s("Close"), s("Schließen")}});
        writeData(QStringLiteral("Francais.lng"),
                  {{s("Open"), s("Ouvrir")}, {s("Close"), s("Fermer")}});
        describe(QStringLiteral("Deutsch.ini"), s("Deutsch"), QStringLiteral("Deutsch.lng"),
                 QStringLiteral("de"));
        describe(QStringLiteral("Francais.ini"), s("Français"), QStringLiteral("Francais.lng"),
                 QStringLiteral("fr"));
    }
};

} // namespace

TEST_F(LanguageFolder, FirstStartTakesTheSelectionOverFromTheRegistryOnce) {
    standardLanguages();
    ASSERT_TRUE(
        registry.writeString(RegRoot::LocalMachine, Key, Section, QStringLiteral("Deutsch.lng")));

    // With no lng.ini yet, initialise copies the registry value into it, marks it updated and
    // loads German; "&Open" is looked up without its accelerator mark.
    localisation.initialise(registry, Key);
    EXPECT_TRUE(QFileInfo(folder()).isDir());
    EXPECT_EQ(selectionInIni(), QStringLiteral("Deutsch.lng"));
    EXPECT_EQ(IniFile(lngIni()).readInteger(Section, QStringLiteral("updated")), 1);
    EXPECT_TRUE(localisation.isLanguageLoaded());
    EXPECT_EQ(table.translate(s("&Open")), s("Öffnen"));
    EXPECT_EQ(localisation.currentLanguageCode(), QStringLiteral("de"));

    // Taken over: a later registry value or a later choice in the file is not overwritten.
    ASSERT_TRUE(
        registry.writeString(RegRoot::LocalMachine, Key, Section, QStringLiteral("Francais.lng")));
    // The registry now says French, but updated is 1, so German stays.
    localisation.initialise(registry, Key);
    EXPECT_EQ(table.translate(s("Open")), s("Öffnen"));
    // A choice written to the file wins over the registry value on the next start.
    select(QStringLiteral("Francais.lng"));
    ASSERT_TRUE(
        registry.writeString(RegRoot::LocalMachine, Key, Section, QStringLiteral("Deutsch.lng")));
    localisation.initialise(registry, Key);
    EXPECT_EQ(table.translate(s("Open")), s("Ouvrir"));
    EXPECT_EQ(localisation.currentLanguageCode(), QStringLiteral("fr"));
}

TEST_F(LanguageFolder, TakeOverCases) {
    standardLanguages();
    struct Case {
        const char* what;
        int updatedBefore; // -1: no lng.ini
        std::function<void()> registryValue;
        QString expected;
    };
    // A string value under LocalMachine becomes the selection only when there is no lng.ini or
    // updated is 0; an empty string, a DWORD or a CurrentUser value gives no selection.
    const Case cases[] = {
        {"no registry value", -1, [] {}, QString()},
        {"empty registry value", -1,
         [&] { registry.writeString(RegRoot::LocalMachine, Key, Section, QString()); }, QString()},
        {"value of another type", -1,
         [&] { registry.writeDWord(RegRoot::LocalMachine, Key, Section, 7); }, QString()},
        {"value in the user root only", -1,
         [&] {
             registry.writeString(RegRoot::CurrentUser, Key, Section,
                                  QStringLiteral("Deutsch.lng"));
         },
         QString()},
        {"updated 0 takes over", 0,
         [&] {
             registry.writeString(RegRoot::LocalMachine, Key, Section,
                                  QStringLiteral("Deutsch.lng"));
         },
         QStringLiteral("Deutsch.lng")},
        {"updated 1 keeps the file's choice", 1,
         [&] {
             registry.writeString(RegRoot::LocalMachine, Key, Section,
                                  QStringLiteral("Deutsch.lng"));
         },
         QStringLiteral("Francais.lng")},
    };
    // Both registry roots and lng.ini are reset so no case leaks into the next, while localisation
    // and table are reused.
    for (const Case& c : cases) {
        registry.deleteKey(RegRoot::LocalMachine, Key);
        registry.deleteKey(RegRoot::CurrentUser, Key);
        QFile::remove(lngIni());
        if (c.updatedBefore >= 0)
            select(QStringLiteral("Francais.lng"), c.updatedBefore);
        c.registryValue();

        localisation.initialise(registry, Key);
        EXPECT_EQ(localisation.selectedFile(), c.expected) << c.what;
        // In every case initialise leaves updated at 1, so a later start will not take the
        // registry value over again.
        EXPECT_EQ(IniFile(lngIni()).readInteger(Section, QStringLiteral("updated")), 1) << c.what;
        // A language counts as loaded only when a selection exists.
        EXPECT_EQ(localisation.isLanguageLoaded(), !c.expected.isEmpty()) << c.what;
    }
}

TEST_F(LanguageFolder, UnusableSelectionsLeaveTheBaseLanguage) {
    standardLanguages();
    // Broken.lng sits where data files belong but doesn't decode; Escape.lng decodes but lies
    // outside Data/, reachable only through "..".
    writeFile(QStringLiteral("Data/Broken.lng"), QByteArray("\x78\x9c garbage"));
    writeFile(QStringLiteral("Escape.lng"), *encodeLanguageData({{s("Open"), s("Evil")}}));
    // Missing, undecodable, path-escaping and empty names all leave the table unloaded: texts come
    // back untouched, accelerator included, and the code falls back to "en".
    for (const char* name : {"Missing.lng", "Broken.lng", "../Escape.lng", "..", ""}) {
        select(QString::fromUtf8(name));
        localisation.initialise(registry, Key);
        EXPECT_FALSE(localisation.isLanguageLoaded()) << name;
        EXPECT_EQ(table.translate(s("&Open")), s("&Open")) << name;
        EXPECT_EQ(localisation.currentLanguageCode(), QStringLiteral("en")) << name;
    }
}

TEST_F(LanguageFolder, SelectLanguageTranslatesTheWindowsBackAndForward) {
    standardLanguages();
    select(QStringLiteral("Deutsch.lng"));
    localisation.initialise(registry, Key);

    // The captions of the open windows, as they are after the start.
    QStringList captions = {table.translate(s("&Open")), table.translate(s("Close...")),
                            table.translate(s("Unknown"))};
    QStringList seenInBetween;
    int calls = 0;
    // Stands in for retranslating open windows: each call passes every caption through the table
    // in whichever direction it is currently set.
    const auto translateWindows = [&] {
        ++calls;
        for (QString& caption : captions)
            caption = table.translate(caption);
        // The first call runs reversed and turns the German captions back into base texts, e.g.
        // "Schließen..." into "Close...", with the dots kept out of the lookup.
        if (calls == 1) {
            EXPECT_TRUE(table.isReverse());
            seenInBetween = captions;
        }
    };

    ASSERT_TRUE(localisation.selectLanguage(QStringLiteral("Francais.lng"), translateWindows));
    // Two calls, back to base text and then forward into French; "Unknown" has no entry and passes
    // through both unchanged.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(seenInBetween, (QStringList{s("Open"), s("Close..."), s("Unknown")}));
    EXPECT_EQ(captions, (QStringList{s("Ouvrir"), s("Fermer..."), s("Unknown")}));
    EXPECT_FALSE(table.isReverse());
    EXPECT_EQ(selectionInIni(), QStringLiteral("Francais.lng"));
    EXPECT_EQ(localisation.selectedFile(), QStringLiteral("Francais.lng"));
    EXPECT_EQ(localisation.currentLanguageCode(), QStringLiteral("fr"));
    // The caption names the selected file.
    EXPECT_EQ(localisation.selectedLanguageCaption(), s("Language file: Francais.lng"));
}

TEST_F(LanguageFolder, AFailedSwitchChangesNothing) {
    standardLanguages();
    writeFile(QStringLiteral("Data/Broken.lng"), QByteArray("\x78\x9c garbage"));
    writeFile(QStringLiteral("Escape.lng"), *encodeLanguageData({{s("Open"), s("Evil")}}));
    select(QStringLiteral("Deutsch.lng"));
    localisation.initialise(registry, Key);

    // Each of these names is refused before any window is touched, so the callback never runs and
    // the German table, lng.ini and the code stay as they were.
    for (const char* name : {"Missing.lng", "Broken.lng", "../Escape.lng", ""}) {
        int calls = 0;
        EXPECT_FALSE(localisation.selectLanguage(QString::fromUtf8(name), [&] { ++calls; }))
            << name;
        EXPECT_EQ(calls, 0) << name;
        EXPECT_EQ(table.translate(s("Open")), s("Öffnen")) << name;
        EXPECT_EQ(selectionInIni(), QStringLiteral("Deutsch.lng")) << name;
        EXPECT_EQ(localisation.currentLanguageCode(), QStringLiteral("de")) << name;
    }

    // A window that fails while being translated back: the direction flag is cleared.
    EXPECT_FALSE(localisation.selectLanguage(QStringLiteral("Francais.lng"), [&] {
        if (table.isReverse())
            throw std::runtime_error("window gone");
    }));
    // After that failure the table is forward again and still holds German, and both lng.ini and
    // selectedFile still name Deutsch.lng.
    EXPECT_FALSE(table.isReverse());
    EXPECT_EQ(table.translate(s("Open")), s("Öffnen"));
    EXPECT_EQ(selectionInIni(), QStringLiteral("Deutsch.lng"));
    EXPECT_EQ(localisation.selectedFile(), QStringLiteral("Deutsch.lng"));
}

TEST_F(LanguageFolder, ListLanguagesReadsTheDescriptions) {
    standardLanguages();
    // Adds descriptions without Lang: one with an existing icon, one with a missing icon, one
    // whose icon path leaves Icons/, and one without a name.
    describe(QStringLiteral("a_turkish.ini"), s("Türkçe"), QStringLiteral("Turkce.lng"), QString(),
             QStringLiteral("tr.png"));
    describe(QStringLiteral("b_english.ini"), s("English"), QStringLiteral("English.lng"),
             QString(), QStringLiteral("missing.png"));
    describe(QStringLiteral("c_sneaky.ini"), s("Sneaky"), QStringLiteral("Sneaky.lng"), QString(),
             QStringLiteral("../Deutsch.ini"));
    describe(QStringLiteral("nameless.ini"), QString(), QStringLiteral("Nameless.lng"));
    writeFile(QStringLiteral("Icons/tr.png"), QByteArray("png"));
    writeFile(QStringLiteral("notes.txt"), QByteArray("[Info]\r\nName=Not an ini\r\n"));
    select(QStringLiteral("Francais.lng"));
    localisation.initialise(registry, Key);

    // Entries come ordered by display name, not by ini file name: a_turkish.ini is listed last, as
    // "Türkçe".
    const QVector<LanguageDescription> list = localisation.listLanguages();
    QStringList names, codes, icons, selected;
    for (const LanguageDescription& d : list) {
        names << d.name;
        codes << d.lang;
        icons << (d.iconPath.isEmpty() ? QString() : QFileInfo(d.iconPath).fileName());
        if (d.selected)
            selected << d.name;
    }
    // lng.ini and the nameless description are no languages.
    EXPECT_EQ(names,
              (QStringList{s("Deutsch"), s("English"), s("Français"), s("Sneaky"), s("Türkçe")}));
    // Descriptions without Lang get "en".
    EXPECT_EQ(codes, (QStringList{s("de"), s("en"), s("fr"), s("en"), s("en")}));
    // missing.png and "../Deutsch.ini" both give an empty path, one because it isn't there and the
    // other because it leaves Icons/.
    EXPECT_EQ(icons, (QStringList{QString(), QString(), QString(), QString(), s("tr.png")}));
    // selected follows the file chosen in lng.ini.
    EXPECT_EQ(selected, QStringList{s("Français")});
    EXPECT_EQ(list[2].file, QStringLiteral("Francais.lng"));
}
