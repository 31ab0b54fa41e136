// The folder dialog's rules: the PC folder follows the chosen folder until the operator types
// one of his own, and a shortcut is taken only for a program inside the folder, with its path
// relative to the folder in the PC's form.

#include "qt_app.h"
#include "support/text.h"
#include "ui/sync/sync_folder_dialog.h"

#include <QDir>

#include <gtest/gtest.h>

#include <optional>

using namespace lanora;
using lanora::test::s;
using ui::SyncFolderDialog;

namespace {

class SyncFolderDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::qtApp();
        dialog.setMessage([this](const QString& text) { said << text; });
    }
    QStringList rows(int column) {
        QStringList out;
        for (int i = 0; i < dialog.shortcutList().topLevelItemCount(); ++i)
            out << dialog.shortcutList().topLevelItem(i)->text(column);
        return out;
    }

    SyncFolderDialog dialog;
    QStringList said;
};

TEST_F(SyncFolderDialogTest, ANewFolderStartsAtTheHomeFolderAndTheDrive) {
    EXPECT_EQ(dialog.localEdit().text(), QDir::homePath() + s("/"));
    EXPECT_EQ(dialog.remoteEdit().text(), s("C:\\"));
    EXPECT_FALSE(dialog.shortcutBox().isChecked());
    EXPECT_FALSE(dialog.addButton().isEnabled());
    EXPECT_FALSE(dialog.shortcutList().isEnabled());
}

// Each case: a folder being edited (or a new one), what the operator typed as the PC folder
// (nothing: left alone), the folders chosen one after the other, and the PC folder then.
TEST_F(SyncFolderDialogTest, ThePcFolderFollowsTheChosenFolderUntilTypedOver) {
    const struct {
        const char* why;
        std::optional<sync::SyncFolderDraft> editing;
        std::optional<const char*> typed;
        QStringList chosen;
        const char* remote;
    } cases[] = {
        {"new folder", {}, {}, {s("/srv/cafe/Games")}, "C:\\Games\\"},
        {"follows again", {}, {}, {s("/srv/cafe/Games"), s("/srv/cafe/Office")}, "C:\\Office\\"},
        {"typed first", {}, "E:\\Play\\", {s("/srv/cafe/Games")}, "E:\\Play\\"},
        {"edit of a named one",
         sync::SyncFolderDraft{s("/srv/cafe/Games/"), s("C:\\Games\\"), false, {}},
         {},
         {s("/srv/cafe/Apps")},
         "C:\\Apps\\"},
        {"edit of an own one",
         sync::SyncFolderDraft{s("/srv/cafe/Games/"), s("D:\\G\\"), false, {}},
         {},
         {s("/srv/cafe/Apps")},
         "D:\\G\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        SyncFolderDialog d;
        if (c.editing)
            d.setDraft(*c.editing);
        if (c.typed)
            d.remoteEdit().setText(s(*c.typed));
        for (const QString& folder : c.chosen)
            d.chooseFolder(folder);
        EXPECT_EQ(d.remoteEdit().text(), s(c.remote));
        EXPECT_EQ(d.localEdit().text(), c.chosen.last() + s("/"));
    }
    // Typed after a folder was chosen: the next choice leaves it.
    SyncFolderDialog d;
    d.chooseFolder(s("/srv/cafe/Games"));
    d.remoteEdit().setText(s("C:\\Spiele\\"));
    d.chooseFolder(s("/srv/cafe/Office"));
    EXPECT_EQ(d.remoteEdit().text(), s("C:\\Spiele\\"));
}

TEST_F(SyncFolderDialogTest, ShortcutsAreTakenOnlyFromInsideTheFolderWithTheirRelativePath) {
    dialog.chooseFolder(s("/srv/cafe/Games"));
    dialog.shortcutBox().setChecked(true);
    const struct {
        const char* file;
        const char* name; // null: refused
        const char* relative;
    } cases[] = {
        {"/srv/cafe/Games/Steam/steam.exe", "steam", "Steam\\steam.exe"},
        {"/srv/cafe/Games/cs2/bin/win64/cs2.exe", "cs2", "cs2\\bin\\win64\\cs2.exe"},
        {"/srv/cafe/Games/Launcher.v2.exe", "Launcher.v2", "Launcher.v2.exe"},
        {"/srv/cafe/Office/calc.exe", nullptr, nullptr},
        {"/srv/cafe/GamesExtra/x.exe", nullptr, nullptr},
        {"/srv/cafe/Games/../Office/calc.exe", nullptr, nullptr},
        {"/srv/cafe/Games", nullptr, nullptr},
    };
    QStringList names, paths;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        said.clear();
        EXPECT_EQ(dialog.addShortcutFile(s(c.file)), c.name != nullptr);
        EXPECT_EQ(said.size(), c.name ? 0 : 1);
        if (c.name) {
            names << s(c.name);
            paths << s(c.relative);
        }
    }
    EXPECT_EQ(rows(SyncFolderDialog::NameColumn), names);
    EXPECT_EQ(rows(SyncFolderDialog::ShortcutColumn), paths);
    const sync::SyncFolderDraft draft = dialog.draft();
    EXPECT_EQ(draft.local, s("/srv/cafe/Games/"));
    EXPECT_EQ(draft.remote, s("C:\\Games\\"));
    EXPECT_TRUE(draft.createShortcut);
    ASSERT_EQ(draft.shortcuts.size(), 3);
    EXPECT_EQ(draft.shortcuts.at(1), (sync::SyncShortcut{s("cs2"), s("cs2\\bin\\win64\\cs2.exe")}));

    // "Add" asks for the file in the folder.
    QString askedIn;
    dialog.setFilePicker([&](const QString& folder) {
        askedIn = folder;
        return s("/srv/cafe/Games/Tools/editor.exe");
    });
    dialog.addButton().click();
    EXPECT_EQ(askedIn, s("/srv/cafe/Games/"));
    EXPECT_EQ(rows(SyncFolderDialog::NameColumn).last(), s("editor"));

    // "Delete selected items" drops the selected rows only.
    dialog.shortcutList().topLevelItem(0)->setSelected(true);
    dialog.shortcutList().topLevelItem(2)->setSelected(true);
    dialog.deleteAction().trigger();
    EXPECT_EQ(rows(SyncFolderDialog::NameColumn), (QStringList{s("cs2"), s("editor")}));

    // The shortcuts belong to the folder: another folder, or the box unchecked, empties them.
    dialog.chooseFolder(s("/srv/cafe/Office"));
    EXPECT_EQ(dialog.shortcutList().topLevelItemCount(), 0);
    dialog.addShortcutFile(s("/srv/cafe/Office/calc.exe"));
    dialog.shortcutBox().setChecked(false);
    EXPECT_EQ(dialog.shortcutList().topLevelItemCount(), 0);
    EXPECT_FALSE(dialog.addButton().isEnabled());
    EXPECT_TRUE(dialog.draft().shortcuts.isEmpty());
}

// An edit shows the folder's shortcuts only while it has "Create desktop shortcut".
TEST_F(SyncFolderDialogTest, AnEditShowsTheFoldersShortcuts) {
    const QList<sync::SyncShortcut> shortcuts{{s("Steam"), s("Steam\\steam.exe")}};
    dialog.setDraft({s("/srv/cafe/Games/"), s("C:\\Games\\"), true, shortcuts});
    EXPECT_TRUE(dialog.shortcutBox().isChecked());
    EXPECT_TRUE(dialog.addButton().isEnabled());
    EXPECT_EQ(dialog.draft().shortcuts, shortcuts);
    dialog.setDraft({s("/srv/cafe/Games/"), s("C:\\Games\\"), false, shortcuts});
    EXPECT_TRUE(dialog.draft().shortcuts.isEmpty());
    EXPECT_EQ(dialog.shortcutList().topLevelItemCount(), 0);
}

} // namespace
