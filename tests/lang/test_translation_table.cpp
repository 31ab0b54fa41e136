#include "lang/translation_table.h"
#include "support/text.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace lanora::lang;

namespace {

using lanora::test::s;

// A table that holds the forms translators write: no "&", no trailing "...", escaped breaks.
QVector<TLanguage> samplePairs() {
    return {
        {s("Open"), s("Öffnen")},
        {s("Change Operator"), s("Bediener wechseln")},
        {s("Save as..."), s("Speichern unter...")},
        {s("Line one\\r\\nLine two"), s("Zeile eins\\r\\nZeile zwei")},
        {s("Çıkış"), s("Exit")},
        {s("Close"), s("Schließen")},
        {s("CLOSE"), s("Zu")},
        {s("File"), s("&Datei")},
        {s("DİKKAT"), s("Achtung")},
        {s("Ready"), s("Bereit\\r\\nfür alles")},
    };
}

struct Case {
    const char* text;
    const char* expected;
};

void expectTranslations(const TranslationTable& table, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(table.translate(s(c.text)), s(c.expected)) << "text: " << c.text;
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
    EXPECT_EQ(table.translate(s("Open")), s("Öffnen"));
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
    EXPECT_EQ(table.translate(s("&Open...")), s("&Open..."));
    EXPECT_EQ(table.translate(s("a\r\nb")), s("a\r\nb"));

    // An empty language is still a language: texts come back stripped.
    table.assign({});
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.translate(s("&Open...")), s("Open..."));
    EXPECT_EQ(table.translate(s("Wait... &please")), s("Wait please..."));

    TranslationTable loaded;
    loaded.assign(samplePairs());
    loaded.clear();
    EXPECT_FALSE(loaded.isLoaded());
    EXPECT_EQ(loaded.size(), 0);
    EXPECT_EQ(loaded.translate(s("&Open")), s("&Open"));
}

TEST(TranslationTable, ProcessWideLookup) {
    TranslationTable& table = translationTable();
    EXPECT_EQ(&table, &translationTable());
    EXPECT_EQ(Translate(s("&Open")), s("&Open"));
    table.assign({{s("Open"), s("Öffnen")}});
    EXPECT_EQ(Translate(s("&Open")), s("Öffnen"));
    table.clear();
    EXPECT_EQ(Translate(s("&Open")), s("&Open"));
}

TEST(TranslationTable, AssignReplacesTheWholeTable) {
    TranslationTable table;
    table.assign(samplePairs());
    table.assign({{s("Open"), s("Aç")}, {s("Close"), s("Kapat")}});
    EXPECT_EQ(table.size(), 2);
    expectTranslations(table, {{"Open", "Aç"}, {"CLOSE", "Kapat"}, {"File", "File"}});
}
