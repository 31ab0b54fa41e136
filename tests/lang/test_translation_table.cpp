#include "lang/translation_table.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lanora::lang;

namespace {

QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// A table that holds the forms translators write: no "&", no trailing "...", escaped breaks.
QVector<TLanguage> samplePairs() {
    return {
        {u("Open"), u("Öffnen")},
        {u("Change Operator"), u("Bediener wechseln")},
        {u("Save as..."), u("Speichern unter...")},
        {u("Line one\\r\\nLine two"), u("Zeile eins\\r\\nZeile zwei")},
        {u("Çıkış"), u("Exit")},
        {u("Close"), u("Schließen")},
        {u("CLOSE"), u("Zu")},
        {u("File"), u("&Datei")},
        {u("DİKKAT"), u("Achtung")},
        {u("Ready"), u("Bereit\\r\\nfür alles")},
    };
}

struct Case {
    const char* text;
    const char* expected;
};

void expectTranslations(const TranslationTable& table, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(table.translate(u(c.text)), u(c.expected)) << "text: " << c.text;
    }
}

} // namespace

TEST(TranslationTable, ForwardLookupRules) {
    TranslationTable table;
    table.assign(samplePairs());
    expectTranslations(
        table,
        {
            {"Open", "Öffnen"},
            {"&Open", "Öffnen"},                            // accelerator marks never take part
            {"oPEN", "Öffnen"},                             // case does not matter
            {"&Unknown", "Unknown"},                        // no match: stripped of its marks
            {"Change Operator...", "Bediener wechseln..."}, // stored without dots, dots put back
            {"C&hange Operator...", "Bediener wechseln..."},
            {"Save as...", "Speichern unter..."}, // translation keeps its dots, none added
            {"Save as", "Save as"},               // dots only dropped when the text had them
            {"Unknown...", "Unknown..."},
            {"Line one\r\nLine two", "Zeile eins\r\nZeile zwei"}, // breaks match the escaped form
            {"Line one\nLine two", "Zeile eins\nZeile zwei"},     // and come back as they came
            {"Ready", "Bereit\nfür alles"},
            {"Not\r\nthere", "Not\r\nthere"},
            {"CIKIS", "Exit"}, // Turkish letters fold to their base letters
            {"çikiş", "Exit"},
            {"ÇIKIŞ", "Exit"},
            {"close", "Schließen"}, // first match wins
            {"File", "&Datei"},     // the translation keeps its own marks
            {"DİKKAT", "DİKKAT"},   // never translated, not even stripped
            {"DİKKAT: &Stop...", "DİKKAT: &Stop..."},
            {"", ""},
        });
}

TEST(TranslationTable, ReverseLookupGivesTheBaseText) {
    TranslationTable table;
    table.assign(samplePairs());
    {
        ReverseLookup back(table);
        EXPECT_TRUE(table.isReverse());
        expectTranslations(table, {
                                      {"Öffnen", "Open"},
                                      {"ÖFFNEN", "Open"},
                                      {"Bediener wechseln...", "Change Operator..."},
                                      {"Speichern unter...", "Save as..."},
                                      {"Zeile eins\r\nZeile zwei", "Line one\r\nLine two"},
                                      {"Open", "Open"}, // a base text is not a translation
                                  });
    }
    EXPECT_FALSE(table.isReverse());
    EXPECT_EQ(table.translate(u("Open")), u("Öffnen"));
}

TEST(TranslationTable, DirectionFlagIsClearedWhenTranslatingBackThrows) {
    TranslationTable table;
    table.assign(samplePairs());
    EXPECT_THROW(
        {
            ReverseLookup back(table);
            throw std::runtime_error("a window failed");
        },
        std::runtime_error);
    EXPECT_FALSE(table.isReverse());
}

TEST(TranslationTable, WithoutALanguageTextsComeBackUntouched) {
    TranslationTable table;
    EXPECT_FALSE(table.isLoaded());
    EXPECT_EQ(table.translate(u("&Open...")), u("&Open..."));
    EXPECT_EQ(table.translate(u("a\r\nb")), u("a\r\nb"));

    // An empty language is still a language: texts come back stripped.
    table.assign({});
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.translate(u("&Open...")), u("Open..."));
    EXPECT_EQ(table.translate(u("Wait... &please")), u("Wait please..."));

    TranslationTable loaded;
    loaded.assign(samplePairs());
    loaded.clear();
    EXPECT_FALSE(loaded.isLoaded());
    EXPECT_EQ(loaded.size(), 0);
    EXPECT_EQ(loaded.translate(u("&Open")), u("&Open"));
}

TEST(TranslationTable, ProcessWideLookup) {
    TranslationTable& table = translationTable();
    EXPECT_EQ(&table, &translationTable());
    EXPECT_EQ(Translate(u("&Open")), u("&Open"));
    table.assign({{u("Open"), u("Öffnen")}});
    EXPECT_EQ(Translate(u("&Open")), u("Öffnen"));
    table.clear();
    EXPECT_EQ(Translate(u("&Open")), u("&Open"));
}

TEST(TranslationTable, AssignReplacesTheWholeTable) {
    TranslationTable table;
    table.assign(samplePairs());
    table.assign({{u("Open"), u("Aç")}, {u("Close"), u("Kapat")}});
    EXPECT_EQ(table.size(), 2);
    expectTranslations(table, {{"Open", "Aç"}, {"CLOSE", "Kapat"}, {"File", "File"}});
}
