/*
 * Tests the language dialog and the start-up choice of a language against a temporary home whose
 * language folder holds encoded data files and ini descriptions. The fixture writes those files,
 * loads the localisation from a registry, and plays the operator through a zero-delay timer that
 * fires once the modal dialog's event loop runs. The tests check the dialog's list, its current
 * row and chosen file, the selection stored in lng.ini, what the shared translation table answers
 * afterwards, and the info and error messages reported. Because the translation table is shared,
 * every test and every case empties it first.
 */
#include "lang/language_file.h"
#include "lang/localisation.h"
#include "platform/ini_file.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "support/temp_home.h"
#include "support/text.h"
#include "ui/language_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace lanora;
using lang::TLanguage;

namespace {

using lanora::test::s;

// A home folder whose language folder offers German and French, with nothing selected yet,
// as a fresh install meets the operator.
class LanguageDialogTest : public ::testing::Test {
protected:
    // Deutsch.lng carries the caption text and the confirmation message so that, once German is
    // loaded, both can be seen translated; Francais.lng only translates "Open".
    void SetUp() override {
        test::qtApp();
        writeData(QStringLiteral("Deutsch.lng"),
                  {{s("Open"), s("Öffnen")},
                   {s("Language file"), s("Sprachdatei")},
                   {s("New language file has been selected"), s("Neue Sprachdatei ausgewählt")}});
        writeData(QStringLiteral("Francais.lng"), {{s("Open"), s("Ouvrir")}});
        // The French description is written before the German one, yet the list test expects
        // Deutsch first, so the dialog's order does not come from the order the files were
        // written.
        describe(QStringLiteral("fr.ini"), s("Français"), QStringLiteral("Francais.lng"));
        describe(QStringLiteral("de.ini"), s("Deutsch"), QStringLiteral("Deutsch.lng"));
        // Described without a name: not a language the operator can pick.
        describe(QStringLiteral("draft.ini"), QString(), QStringLiteral("Draft.lng"));
    }
    // The translation table is shared by every test, so a language loaded here would otherwise
    // still answer Translate in the next test.
    void TearDown() override { lang::translationTable().clear(); }

    QString folder() const { return home.file(QStringLiteral("Language")); }
    // The Data sub-folder is made first because opening a file for writing does not create missing
    // folders; the relative path is taken from the language folder.
    void writeFile(const QString& relative, const QByteArray& bytes) {
        QDir().mkpath(folder() + QStringLiteral("/Data"));
        QFile file(folder() + QLatin1Char('/') + relative);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Each pair is a source text and its translation, encoded into the data-file format the
    // localisation reads back.
    void writeData(const QString& name, const QVector<TLanguage>& pairs) {
        writeFile(QStringLiteral("Data/") + name, *lang::encodeLanguageData(pairs));
    }
    // Writes the Info section a language is offered by; the description becomes the list item's
    // tooltip, for example "Français" gives "Français UI".
    void describe(const QString& iniName, const QString& name, const QString& file) {
        QDir().mkpath(folder());
        platform::IniFile ini(folder() + QLatin1Char('/') + iniName);
        ini.writeString(QStringLiteral("Info"), QStringLiteral("Name"), name);
        ini.writeString(QStringLiteral("Info"), QStringLiteral("File"), file);
        ini.writeString(QStringLiteral("Info"), QStringLiteral("Description"), name + s(" UI"));
        ASSERT_TRUE(ini.save());
    }
    // Reads the stored selection and loads its language, so it must run after the files it should
    // see are written; the cases call it again after changing lng.ini.
    void initialise() { localisation.initialise(registry, platform::ServerKey); }
    // The selection persists under Language/Language in lng.ini; the cases expect an empty string
    // when nothing was chosen.
    QString storedSelection() const {
        return platform::IniFile(folder() + QStringLiteral("/lng.ini"))
            .readString(QStringLiteral("Language"), QStringLiteral("Language"));
    }
    static QStringList names(const QListWidget& list) {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }

    // Making the item current is what the dialog takes as the operator's pick; returns null when
    // no item has exactly that text.
    static QListWidgetItem* pick(ui::LanguageDialog& dialog, const QString& name) {
        const auto found = dialog.list().findItems(name, Qt::MatchExactly);
        if (found.isEmpty())
            return nullptr;
        dialog.list().setCurrentItem(found.first());
        return found.first();
    }
    // Clicks the standard button of the dialog's first button box, as the operator would.
    static void press(ui::LanguageDialog& dialog, QDialogButtonBox::StandardButton which) {
        dialog.findChild<QDialogButtonBox*>()->button(which)->click();
    }
    // Runs the choice at start; answer plays the operator once the dialog is up. Whether the
    // dialog came.
    bool startAnswering(const std::function<void(ui::LanguageDialog&)>& answer) {
        bool shown = false;
        // The timer fires from inside the dialog's modal loop, so shown is set before
        // chooseLanguageAtStart returns; capturing by reference holds because the lambda runs
        // before this function returns.
        QTimer::singleShot(0, [&] {
            if (auto* dialog =
                    qobject_cast<ui::LanguageDialog*>(QApplication::activeModalWidget())) {
                shown = true;
                answer(*dialog);
            }
        });
        // Errors and infos the start-up choice reports go to the fixture's lists, which the tests
        // compare afterwards.
        ui::chooseLanguageAtStart(localisation, {[this](const QString& t) { errors << t; },
                                                 [this](const QString& t) { infos << t; }});
        // Without a dialog the answer runs here and finds none.
        QApplication::processEvents();
        return shown;
    }

    // Members are built in declaration order, so home exists before the registry and the
    // localisation take their paths from it.
    test::TempHome home;
    platform::Registry registry{home.file(platform::files::Registry)};
    lang::Localisation localisation{home.home(), lang::translationTable()};
    QStringList infos, errors;
};

TEST_F(LanguageDialogTest, ListsTheDescribedLanguagesByNameWithTheSelectedOneCurrent) {
    initialise();
    {
        ui::LanguageDialog dialog(localisation);
        EXPECT_EQ(names(dialog.list()), QStringList({s("Deutsch"), s("Français")}));
        EXPECT_EQ(dialog.list().item(1)->toolTip(), s("Français UI"));
        // With nothing selected no row is current and no file is chosen.
        EXPECT_EQ(dialog.list().currentRow(), -1);
        EXPECT_TRUE(dialog.chosenFile().isEmpty());
    }
    ASSERT_TRUE(localisation.selectLanguage(QStringLiteral("Deutsch.lng")));
    ui::LanguageDialog dialog(localisation);
    // Deutsch is row 0, so selecting Deutsch.lng makes that row current.
    EXPECT_EQ(dialog.list().currentRow(), 0);
    EXPECT_EQ(dialog.chosenFile(), QStringLiteral("Deutsch.lng"));
    // The caption passes through the loaded language; the file name is shown as it is.
    const auto captions = dialog.findChildren<QLabel*>();
    ASSERT_EQ(captions.size(), 1);
    // "Language file" is looked up in the German table to give "Sprachdatei", and ": Deutsch.lng"
    // follows untranslated.
    EXPECT_EQ(captions.first()->text(), s("Sprachdatei: Deutsch.lng"));
}

TEST_F(LanguageDialogTest, OnlyALanguageTheOperatorPickedIsChosen) {
    initialise();
    ui::LanguageDialog dialog(localisation);
    dialog.show();
    dialog.activateWindow();
    dialog.list().setFocus();
    // Lets the show, activation and focus events be handled before the check, so a row that focus
    // made current has had its chance to count as a choice.
    QApplication::processEvents();
    // Focus alone makes a row current; that is no choice.
    EXPECT_TRUE(dialog.chosenFile().isEmpty());
    pick(dialog, s("Français"));
    EXPECT_EQ(dialog.chosenFile(), QStringLiteral("Francais.lng"));
}

TEST_F(LanguageDialogTest, AtStartTheOperatorsAnswerDecidesTheLanguage) {
    struct Case {
        const char* name;
        std::function<void(ui::LanguageDialog&)> answer;
        QString stored;
        QString open; // what "Open" translates to afterwards
        QStringList infos, errors;
    };
    // In the double-click case the confirmation stays in English because Francais.lng has no entry
    // for it, while German translates it; cancelling, or confirming without a pick, stores, loads
    // and reports nothing.
    const Case cases[] = {
        {"picked and confirmed",
         [](ui::LanguageDialog& d) {
             pick(d, s("Deutsch"));
             press(d, QDialogButtonBox::Ok);
         },
         QStringLiteral("Deutsch.lng"),
         s("Öffnen"),
         {s("Neue Sprachdatei ausgewählt")},
         {}},
        {"picked by a double click",
         [](ui::LanguageDialog& d) { Q_EMIT d.list().itemDoubleClicked(pick(d, s("Français"))); },
         QStringLiteral("Francais.lng"),
         s("Ouvrir"),
         {s("New language file has been selected")},
         {}},
        {"picked, then cancelled",
         [](ui::LanguageDialog& d) {
             pick(d, s("Deutsch"));
             press(d, QDialogButtonBox::Cancel);
         },
         QString(),
         s("Open"),
         {},
         {}},
        {"confirmed without a pick",
         [](ui::LanguageDialog& d) {
             d.activateWindow();
             d.list().setFocus();
             QApplication::processEvents();
             press(d, QDialogButtonBox::Ok);
         },
         QString(),
         s("Open"),
         {},
         {}},
        {"a language whose data file is broken",
         [](ui::LanguageDialog& d) {
             pick(d, s("Bozuk"));
             press(d, QDialogButtonBox::Ok);
         },
         QString(),
         s("Open"),
         {},
         {s("An error occured while trying to change language file. Please contact to your "
            "administrator.")}},
    };
    // The broken language is added only in this test, so the other tests list just Deutsch and
    // Français.
    writeFile(QStringLiteral("Data/Bozuk.lng"), QByteArray("not a zlib stream"));
    describe(QStringLiteral("tr.ini"), s("Bozuk"), QStringLiteral("Bozuk.lng"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing selected: the table is emptied, lng.ini removed and the
        // localisation read again, so no earlier case's language or messages carry over.
        lang::translationTable().clear();
        QFile::remove(folder() + QStringLiteral("/lng.ini"));
        initialise();
        infos.clear();
        errors.clear();

        EXPECT_TRUE(startAnswering(c.answer));
        EXPECT_EQ(storedSelection(), c.stored);
        EXPECT_EQ(localisation.selectedFile(), c.stored);
        EXPECT_EQ(lang::Translate(QStringLiteral("Open")), c.open);
        EXPECT_EQ(infos, c.infos);
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(LanguageDialogTest, AtStartTheDialogComesOnlyWithoutAUsableLanguage) {
    struct Case {
        const char* name;
        QString selection;
        bool emptyFolder;
        bool shown;
    };
    // The empty-folder case comes last because it deletes the languages the other cases need.
    const Case cases[] = {
        {"nothing selected", QString(), false, true},
        {"the selected data file is missing", QStringLiteral("Gone.lng"), false, true},
        {"a language loaded", QStringLiteral("Deutsch.lng"), false, false},
        {"no language offered", QString(), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lang::translationTable().clear();
        if (c.emptyFolder) {
            // The folder is removed with its contents and then made again empty, so lng.ini can
            // still be written but no language is described.
            ASSERT_TRUE(QDir(folder()).removeRecursively());
        }
        QDir().mkpath(folder());
        platform::IniFile ini(folder() + QStringLiteral("/lng.ini"));
        ini.writeString(QStringLiteral("Language"), QStringLiteral("Language"), c.selection);
        ini.writeInteger(QStringLiteral("Language"), QStringLiteral("updated"), 1);
        ASSERT_TRUE(ini.save());
        initialise();

        // The answer cancels whenever the dialog comes; the return value says whether it came.
        EXPECT_EQ(startAnswering([](ui::LanguageDialog& d) { press(d, QDialogButtonBox::Cancel); }),
                  c.shown);
        // Cancelled or not asked: the selection stays what it was.
        EXPECT_EQ(storedSelection(), c.selection);
        EXPECT_TRUE(infos.isEmpty() && errors.isEmpty());
    }
}

} // namespace
