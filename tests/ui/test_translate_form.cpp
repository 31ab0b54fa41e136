/*
 * Checks that ui::TranslateForm rewrites the captions of a window's controls from the global
 * translation table and leaves model data alone. Switching languages through Localisation starts
 * from the base texts each time. The fixture writes a German and a partial French language file
 * into a temporary home, and Localisation loads one when selectLanguage is called with a callback
 * that retranslates. The global table is cleared before and after each test because it outlives
 * the fixture.
 */
#include "lang/language_file.h"
#include "lang/localisation.h"
#include "lang/translation_table.h"
#include "platform/registry.h"
#include "qt_app.h"
#include "support/temp_home.h"
#include "ui/translate_form.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

using namespace lanora;

namespace {

// A small window with one control of each kind the translation visits.
struct Form {
    QWidget window;
    // Controls are parented to window, which deletes them; the model is a plain member.
    QLabel* label = new QLabel(QStringLiteral("Username"), &window);
    QPushButton* button = new QPushButton(QStringLiteral("&Login"), &window);
    QCheckBox* box = new QCheckBox(QStringLiteral("Show All"), &window);
    QTabWidget* tabs = new QTabWidget(&window);
    QMenu* menu = new QMenu(QStringLiteral("File"), &window);
    // The action's text ends in "...", which the table's key lacks; the translation keeps that
    // ending.
    QAction* action = menu->addAction(QStringLiteral("Change Operator..."));
    QTableView* grid = new QTableView(&window);
    QStandardItemModel model;

    Form() {
        window.setWindowTitle(QStringLiteral("Operator Login"));
        button->setToolTip(QStringLiteral("Login"));
        tabs->addTab(new QWidget, QStringLiteral("System Log"));
        model.setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Type")});
        // This cell equals a table key, so an unchanged result shows that data is skipped, not
        // merely unmatched.
        model.appendRow(new QStandardItem(QStringLiteral("Login"))); // data stays as it is
        grid->setModel(&model);
    }
    // Order matches the expected lists: title, label, button, tooltip, box, tab, menu, action,
    // both headers, then the cell.
    QStringList texts() const {
        return {window.windowTitle(),
                label->text(),
                button->text(),
                button->toolTip(),
                box->text(),
                tabs->tabText(0),
                menu->title(),
                action->text(),
                model.horizontalHeaderItem(0)->text(),
                model.horizontalHeaderItem(1)->text(),
                model.item(0, 0)->text()};
    }
};

// "Type" has no entry, so that header stays; "Login" serves both the "&Login" button and its
// tooltip, and the translated button has no "&".
const QVector<lang::TLanguage> German = {
    {QStringLiteral("Operator Login"), QStringLiteral("Anmeldung")},
    {QStringLiteral("Username"), QStringLiteral("Benutzer")},
    {QStringLiteral("Login"), QStringLiteral("Anmelden")},
    {QStringLiteral("Show All"), QStringLiteral("Alle zeigen")},
    {QStringLiteral("System Log"), QStringLiteral("Protokoll")},
    {QStringLiteral("File"), QStringLiteral("Datei")},
    {QStringLiteral("Change Operator"), QStringLiteral("Bediener wechseln")},
    {QStringLiteral("Date"), QStringLiteral("Datum")},
};
// French lacks several German keys, so switching from German must bring those captions back to the
// base text.
const QVector<lang::TLanguage> French = {
    {QStringLiteral("Username"), QStringLiteral("Utilisateur")},
    {QStringLiteral("Login"), QStringLiteral("Connexion")},
    {QStringLiteral("Date"), QStringLiteral("Date du jour")},
};

class TranslateFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        lang::translationTable().clear();
        for (const auto& [name, pairs] : {std::pair{"de.lng", German}, std::pair{"fr.lng", French}})
            writeLanguage(QLatin1String(name), pairs);
        localisation.initialise(registry, platform::ServerKey);
    }
    void TearDown() override { lang::translationTable().clear(); }
    void writeLanguage(const QString& file, const QVector<lang::TLanguage>& pairs) {
        const QString folder = home.file(QStringLiteral("Language/Data"));
        QDir().mkpath(folder);
        QFile out(folder + QLatin1Char('/') + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The encoded pairs become the whole content of the .lng file.
        out.write(*lang::encodeLanguageData(pairs));
    }

    // home is declared first because registry and localisation are built from it, and members are
    // built in declaration order.
    test::TempHome home;
    platform::Registry registry{home.file(QStringLiteral("registry.db"))};
    lang::Localisation localisation{home.home(), lang::translationTable()};
};

TEST_F(TranslateFormTest, TranslatesEveryCaptionButNotTheData) {
    Form form;
    lang::translationTable().assign(German);
    ui::TranslateForm(&form.window);
    EXPECT_EQ(
        form.texts(),
        (QStringList{QStringLiteral("Anmeldung"), QStringLiteral("Benutzer"),
                     QStringLiteral("Anmelden"), QStringLiteral("Anmelden"),
                     QStringLiteral("Alle zeigen"), QStringLiteral("Protokoll"),
                     QStringLiteral("Datei"), QStringLiteral("Bediener wechseln..."),
                     QStringLiteral("Datum"), QStringLiteral("Type"), QStringLiteral("Login")}));
}

TEST_F(TranslateFormTest, SwitchingLanguageWhileRunningGoesThroughTheBaseTexts) {
    Form form;
    // selectLanguage loads the file and then runs the callback that retranslates the form.
    ASSERT_TRUE(localisation.selectLanguage(QStringLiteral("de.lng"),
                                            [&] { ui::TranslateForm(&form.window); }));
    EXPECT_EQ(form.label->text(), QStringLiteral("Benutzer"));
    EXPECT_EQ(form.menu->title(), QStringLiteral("Datei"));

    ASSERT_TRUE(localisation.selectLanguage(QStringLiteral("fr.lng"),
                                            [&] { ui::TranslateForm(&form.window); }));
    // French knows some texts; the others are back in the base language, not left in German.
    EXPECT_EQ(form.label->text(), QStringLiteral("Utilisateur"));
    EXPECT_EQ(form.button->text(), QStringLiteral("Connexion"));
    // Show All and File had German texts but no French ones, so they return to the base text.
    EXPECT_EQ(form.box->text(), QStringLiteral("Show All"));
    EXPECT_EQ(form.menu->title(), QStringLiteral("File"));
    EXPECT_EQ(form.action->text(), QStringLiteral("Change Operator..."));
    EXPECT_EQ(form.model.horizontalHeaderItem(0)->text(), QStringLiteral("Date du jour"));

    // A language that cannot be loaded changes nothing.
    EXPECT_FALSE(localisation.selectLanguage(QStringLiteral("missing.lng"),
                                             [&] { ui::TranslateForm(&form.window); }));
    // The failed load returns false, and the form keeps its French captions.
    EXPECT_EQ(form.label->text(), QStringLiteral("Utilisateur"));
}

// Options -> Language and "Language..." switch every open window, not only the main one.
TEST_F(TranslateFormTest, ASwitchTranslatesEveryOpenWindow) {
    Form first;
    Form second;
    // TranslateOpenWindows reaches both forms without being given either.
    ASSERT_TRUE(localisation.selectLanguage(QStringLiteral("de.lng"), ui::TranslateOpenWindows));
    EXPECT_EQ(first.label->text(), QStringLiteral("Benutzer"));
    EXPECT_EQ(second.label->text(), QStringLiteral("Benutzer"));
    ASSERT_TRUE(localisation.selectLanguage(QStringLiteral("fr.lng"), ui::TranslateOpenWindows));
    EXPECT_EQ(second.menu->title(), QStringLiteral("File"));
    EXPECT_EQ(second.label->text(), QStringLiteral("Utilisateur"));
}

} // namespace
