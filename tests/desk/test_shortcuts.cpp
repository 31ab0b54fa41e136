// The operator's launcher file: web rows numbered and given a scheme, descriptions that would
// break the INI file refused, dead file rows dropped at load, a row removed from its own
// section, and how each kind of target is opened.

#include "desk/shortcuts.h"
#include "platform/ini_file.h"

#include "support/files.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;
using lanora::test::s;

namespace {

class ShortcutsTest : public ::testing::Test {
protected:
    // The fixture's shortcuts object is built on this same path, so these helpers read and write
    // the file it uses.
    QString ini() const { return home.file(s("shortcuts.ini")); }
    // A file of the home folder with the given bytes, made executable on demand.
    QString file(const char* name, const QByteArray& bytes = "text", bool executable = false) {
        const QString path = home.file(s(name));
        test::writeAll(path, bytes);
        if (executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        return path;
    }
    void writeIni(const QByteArray& text) { test::writeAll(ini(), text); }
    QString value(const char* section, const QString& key) const {
        // Each read opens a new IniFile on the path, so the check sees what is on disk after the
        // call.
        return platform::IniFile(ini()).readString(s(section), key);
    }
    QStringList keys(const char* section) const {
        return platform::IniFile(ini()).keys(s(section));
    }

    test::TempHome home;
    // Members are initialised in declaration order, so home must stay declared above this line or
    // home.file would run on an unbuilt member.
    Shortcuts shortcuts{home.file(s("shortcuts.ini"))};
};

// With an empty target path the description is stored as a [www] value under a numeric key. The
// key is the lowest unused serial: with 1 and 3 taken the new row gets 2, and with only 2 taken it
// gets 1.
TEST_F(ShortcutsTest, WebRowsTakeTheFirstFreeSerialAndAScheme) {
    struct Case {
        QByteArray before;
        const char* typed;
        const char* key;
        const char* stored;
    };
    const Case cases[] = {
        {"", "example.com", "1", "http://example.com"},
        {"", "  example.com  ", "1", "http://example.com"},
        {"", "ftp://files.example.com", "1", "ftp://files.example.com"},
        // "://" anywhere counts, not only after a scheme at the start.
        {"", "see https://example.org", "1", "see https://example.org"},
        {"[www]\n1=http://a\n3=http://c\n", "b.example", "2", "http://b.example"},
        {"[www]\n2=http://b\n", "a.example", "1", "http://a.example"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case rewrites the file first, so one case never sees another's rows; an empty file
        // has no [www] section, so numbering starts at 1.
        writeIni(c.before);
        shortcuts.AddShortcut(s(c.typed), {});
        EXPECT_EQ(value("www", s(c.key)), s(c.stored));
    }
}

// Each bad description must throw ShortcutError and leave the file byte for byte as it was. The
// check covers the CRLF line endings of before, so a refused add may not even rewrite the file.
TEST_F(ShortcutsTest, RefusesWhatWouldBreakTheFileAndChangesNothing) {
    const QString notepad = file("notepad.bin");
    const QByteArray before = "[Shortcuts]\r\nNotepad=" + notepad.toUtf8() + "\r\n";
    struct Case {
        const char* description;
        QString path;
        const char* error; // a part of the reason
    };
    // The last case has an empty path, so it would be a web row: line breaks are refused there
    // too.
    const Case cases[] = {
        {"a=b", notepad, "\"=\""},
        {"[Section", notepad, "\"[\""},
        {";comment", notepad, "\";\""},
        {"two\nlines", notepad, "line break"},
        {"carriage\rreturn", notepad, "line break"},
        {"   ", notepad, "empty"},
        {"Notepad", notepad, "This shortcut name already exists"},
        // The file's keys match without regard to case: this would overwrite the first.
        {"NOTEPAD", notepad, "This shortcut name already exists"},
        {"example.com\n[Shortcuts]", {}, "line break"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        writeIni(before);
        try {
            shortcuts.AddShortcut(s(c.description), c.path);
            ADD_FAILURE() << "accepted";
        } catch (const ShortcutError& e) {
            EXPECT_TRUE(e.message().contains(s(c.error))) << e.what();
        }
        EXPECT_EQ(test::readAll(ini()), before);
    }
    // What is near them but harmless is stored as typed, without its outer blanks.
    shortcuts.AddShortcut(s(" a[b;c "), notepad);
    EXPECT_EQ(value("Shortcuts", s("a[b;c")), notepad);
}

// File rows come back in reverse file order, and web rows in file order with their serial as the
// third field. Rows for a missing file, an empty value or a folder are left out of the list and
// deleted from the file.
TEST_F(ShortcutsTest, LoadDropsDeadFileRowsAndListsFilesBackwards) {
    const QString first = file("first.txt");
    const QString last = file("last.txt");
    writeIni("[Shortcuts]\nFirst=" + first.toUtf8() + "\nGone=" +
             home.file(s("gone.txt")).toUtf8() + "\nEmpty=\nFolder=" + home.root().toUtf8() +
             "\nLast=" + last.toUtf8() + "\n[www]\n7=http://seven\n2=http://two\n");
    const QList<ShortcutRow> expected = {
        {s("Last"), last, {}},
        {s("First"), first, {}},
        {s("http://seven"), s("http://seven"), s("7")},
        {s("http://two"), s("http://two"), s("2")},
    };
    EXPECT_EQ(shortcuts.LoadShortcuts(), expected);
    // Gone, Empty and Folder are gone from the file itself, not only from the returned list.
    EXPECT_EQ(keys("Shortcuts"), (QStringList{s("First"), s("Last")}));
    EXPECT_EQ(keys("www"), (QStringList{s("7"), s("2")}));
    // A second load gives the same list, so pruning leaves a file that loads cleanly again.
    EXPECT_EQ(shortcuts.LoadShortcuts(), expected);
}

TEST_F(ShortcutsTest, RemovesARowFromItsOwnSection) {
    const QString game = file("game.bin");
    // A file row named like a web row's serial, and one named like its address.
    const QByteArray before =
        "[Shortcuts]\n2=" + game.toUtf8() + "\nhttp://b=" + game.toUtf8() + "\n[www]\n2=http://b\n";
    writeIni(before);
    shortcuts.RemoveShortcut({s("http://b"), s("http://b"), s("2")});
    EXPECT_EQ(keys("Shortcuts"), (QStringList{s("2"), s("http://b")}));
    EXPECT_TRUE(keys("www").isEmpty());

    writeIni(before);
    // An empty third field marks a file row, so the description 2 is removed from [Shortcuts] and
    // [www] keeps its own key 2.
    shortcuts.RemoveShortcut({s("2"), game, {}});
    EXPECT_EQ(keys("Shortcuts"), (QStringList{s("http://b")}));
    EXPECT_EQ(keys("www"), (QStringList{s("2")}));
}

// The base name is cut at its first dot, so my.report.final.pdf gives my, and a name that starts
// with a dot gives an empty description.
TEST(ShortcutDescription, IsTheFileNameUpToItsFirstDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"/home/desk/Games/my.report.final.pdf", "my"},
        {"/opt/tools/archive.tar.gz", "archive"},
        {"/usr/bin/notepad", "notepad"},
        {"/home/desk/.hidden.txt", ""},
    };
    for (const auto& [file, proposed] : cases)
        EXPECT_EQ(proposedDescription(s(file)), s(proposed)) << file;
}

TEST_F(ShortcutsTest, ChoosesHowATargetIsOpened) {
    using Kind = ShortcutLaunch::Kind;
    const QString document = file("price list.pdf", "%PDF-1.4");
    // The magic is split into two literals because \x7fE would read E as another hex digit. The
    // explicit length 6 keeps the 1 + 5 bytes and drops the literal's NUL.
    const QString elf = file("game",
                             QByteArray("\x7f"
                                        "ELF\x02\x01",
                                        6),
                             true);
    const QString script = file("backup.sh", "#!/bin/sh\necho\n", true);
    // Disks from another system mark every file executable: still a document.
    const QString markedDocument = file("notes.txt", "just text", true);
    const QString entry = file("org.example.Chat.desktop", "[Desktop Entry]\n");
    // Each finder maps a program name to a path, or to an empty string when the program is not
    // found. The cases use these finders to choose which launchers seem installed.
    const ProgramFinder gio = [](const QString& name) {
        return name == s("gio") ? s("/usr/bin/gio") : QString();
    };
    const ProgramFinder gtkOnly = [](const QString& name) {
        return name == s("gtk-launch") ? s("/usr/bin/gtk-launch") : QString();
    };
    const ProgramFinder none = [](const QString&) { return QString(); };
    struct Case {
        QString target;
        ProgramFinder finder;
        Kind kind;
        QString url;
        QString program;
        QStringList arguments;
    };
    // With gio a desktop entry runs as gio launch and the full path. With only gtk-launch it is
    // passed its file name without .desktop. With neither it is None, as are missing files,
    // Windows paths and blanks.
    const Case cases[] = {
        {s("http://example.com/a?b=c"), gio, Kind::Url, s("http://example.com/a?b=c"), {}, {}},
        {s("mailto:desk@example.com"), gio, Kind::Url, s("mailto:desk@example.com"), {}, {}},
        {document, gio, Kind::Document, QUrl::fromLocalFile(document).toString(), {}, {}},
        {QUrl::fromLocalFile(document).toString(),
         gio,
         Kind::Document,
         QUrl::fromLocalFile(document).toString(),
         {},
         {}},
        {markedDocument,
         gio,
         Kind::Document,
         QUrl::fromLocalFile(markedDocument).toString(),
         {},
         {}},
        {elf, gio, Kind::Program, {}, elf, {}},
        {script, gio, Kind::Program, {}, script, {}},
        {entry, gio, Kind::DesktopEntry, {}, s("/usr/bin/gio"), {s("launch"), entry}},
        {entry, gtkOnly, Kind::DesktopEntry, {}, s("/usr/bin/gtk-launch"), {s("org.example.Chat")}},
        {entry, none, Kind::None, {}, {}, {}},
        {home.file(s("missing.exe")), gio, Kind::None, {}, {}, {}},
        {s("C:\\Games\\game.exe"), gio, Kind::None, {}, {}, {}},
        {s("   "), gio, Kind::None, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Every field is compared, so a None result must also leave url, program and arguments
        // empty.
        const ShortcutLaunch launch = shortcutLaunch(c.target, c.finder);
        EXPECT_EQ(launch.kind, c.kind);
        EXPECT_EQ(launch.url.toString(), c.url);
        EXPECT_EQ(launch.program, c.program);
        EXPECT_EQ(launch.arguments, c.arguments);
    }
}

} // namespace
