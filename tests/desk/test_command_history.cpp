// What the remote commands' dialogs remember between runs, in the server's home.
#include "desk/command_history.h"

#include "platform/ansi.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lanora;
using desk::CommandHistory;
using lanora::test::s;

namespace {

// Members are built in declaration order, so the temporary home exists before the history that
// keeps its files there, and each test gets a fresh pair.
class CommandHistoryTest : public ::testing::Test {
protected:
    test::TempHome home;
    CommandHistory history{home.home()};
};

TEST_F(CommandHistoryTest, CommandsAndParametersAreKeptOnceSortedWithoutRegardToCase) {
    // The first spelling wins: "NOTEPAD.EXE" and "/A" match "notepad.exe" and "/a" without regard
    // to case, so neither list grows, and the empty parameter given with Calc.exe is not stored.
    history.rememberCommand(s("notepad.exe"), s("/a"));
    history.rememberCommand(s("Calc.exe"), {});
    history.rememberCommand(s("NOTEPAD.EXE"), s("/A"));
    EXPECT_EQ(history.commands(), (QStringList{s("Calc.exe"), s("notepad.exe")}));
    EXPECT_EQ(history.params(), QStringList{s("/a")});
    // The commands file holds one name per line, each ended by LF, in the order commands() returns
    // them.
    EXPECT_EQ(test::readAll(home.file(s("Data/commands.txt"))), "Calc.exe\nnotepad.exe\n");
    // A list written by hand on the café's machine, in its code page and with CR LF.
    test::writeAll(home.file(s("Data/params.txt")), platform::toAnsi(s("-b\r\n/é\r\n")));
    // params() reads the file again on each call, so this hand-written list is what comes back:
    // the ANSI bytes are decoded and each CR LF ends one entry.
    EXPECT_EQ(history.params(), (QStringList{s("-b"), s("/é")}));
}

TEST_F(CommandHistoryTest, BatNamesAreNumberedGivenTheirExtensionAndKeptInsideTheFolder) {
    const struct {
        const char* typed;
        QStringList taken;
        const char* name; // empty: refused
    } cases[] = {
        {"", {}, "1.bat"},
        {"", {s("1.bat"), s("2.BAT")}, "3.bat"},
        {"clean", {}, "clean.bat"},
        {"clean.bat", {}, "clean.bat"},
        {"clean.BAT", {}, "clean.BAT.bat"},
        {"clean.cmd", {}, "clean.cmd.bat"},
        {"../evil", {}, ""},
        {"sub/evil.bat", {}, ""},
        {"sub\\evil.bat", {}, ""},
        {"..", {}, ""},
    };
    // A case whose expected name is empty must come back with an empty name and a refusal; any
    // other case must come back with that name and no refusal.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // With "1.bat" and "2.BAT" taken, an empty name becomes "3.bat", so taken names are
        // matched ignoring case; yet only a lowercase ".bat" counts as present, which is why
        // "clean.BAT" gains another.
        const CommandHistory::BatName got = CommandHistory::batName(s(c.typed), c.taken);
        EXPECT_EQ(got.name, s(c.name));
        EXPECT_EQ(got.refusal.isEmpty(), *c.name != 0);
    }
    // A refused name gives an empty path, and the file that "../evil.bat" would name from bats/ is
    // not created.
    EXPECT_TRUE(history.saveBat(s("../evil.bat"), s("del *")).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(home.file(s("evil.bat"))));
}

TEST_F(CommandHistoryTest, StoredBatchesAreListedWhileTheirFileExists) {
    const QString path = history.saveBat(s("b.bat"), s("echo é\ndir\n"));
    // saveBat returns the full path of the file it wrote under bats/ in the home.
    EXPECT_EQ(path, home.file(s("bats/b.bat")));
    // As the PCs run it: CR LF, the ANSI code page.
    EXPECT_EQ(test::readAll(path), platform::toAnsi(s("echo é\r\ndir\r\n")));
    history.saveBat(s("a.bat"), s("ver"));
    history.saveBat(s("a.bat"), s("ver /?"));
    EXPECT_EQ(history.batNames(), (QStringList{s("a.bat"), s("b.bat")}));
    // batText turns CR LF back into LF and drops the final line break.
    EXPECT_EQ(history.batText(s("b.bat")), s("echo é\ndir"));

    history.deleteBat(s("a.bat"));
    EXPECT_EQ(history.batNames(), QStringList{s("b.bat")});
    // Deleting removes only the file; batNames shows only the names whose files still exist.
    EXPECT_EQ(test::readAll(home.file(s("Data/bats.txt"))), "a.bat\nb.bat\n")
        << "the name stays listed";
    // A hand-edited list names nothing outside the folder.
    test::writeAll(home.file(s("secret.bat")), "x");
    test::writeAll(home.file(s("Data/bats.txt")), "../secret.bat\nb.bat\n");
    // A listed name with a path part is skipped even though the file it points at exists.
    EXPECT_EQ(history.batNames(), QStringList{s("b.bat")});
    EXPECT_TRUE(history.batText(s("../secret.bat")).isEmpty());
}

TEST_F(CommandHistoryTest, UrlsGetTheirSchemeAreAddedOnceAndClearListDeletesTheFile) {
    EXPECT_EQ(history.rememberUrl(s("  example.com ")), s("http://example.com"));
    EXPECT_EQ(history.rememberUrl(s("https://shop.example")), s("https://shop.example"));
    EXPECT_EQ(history.rememberUrl(s("HTTP://EXAMPLE.COM")), s("HTTP://EXAMPLE.COM"));
    EXPECT_EQ(history.urls(), (QStringList{s("http://example.com"), s("https://shop.example")}));
    EXPECT_TRUE(QFileInfo::exists(home.file(s("urllist.txt"))));
    history.clearUrls();
    // Clearing deletes urllist.txt in the home root instead of leaving an empty file behind.
    EXPECT_FALSE(QFileInfo::exists(home.file(s("urllist.txt"))));
    EXPECT_TRUE(history.urls().isEmpty());
}

} // namespace
