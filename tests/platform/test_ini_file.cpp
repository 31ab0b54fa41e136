/*
 * Tests IniFile, which loads an INI file from a path into memory, reads and edits it by section
 * and key, and writes it back with save(). Parsing keeps file order, matches section and key names
 * without case, keeps the first of duplicate keys, merges a repeated section into its first
 * appearance, and reads both UTF-8 with a BOM and single-byte lines. Saving writes CRLF lines with
 * a blank line before each later section, and each CR or LF inside a value becomes a space. Typed
 * readers fall back to the default for text that isn't a plain number or boolean of their kind. A
 * save that cannot write must return false and leave the old file as it was, which a forked child
 * without root rights checks.
 */
#include "platform/ini_file.h"

#include "support/files.h"
#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

using namespace lanora::platform;

namespace {

using lanora::test::readAll;
using lanora::test::s;
using lanora::test::writeAll;

class IniFileTest : public ::testing::Test {
protected:
    lanora::test::TempHome home;
    // The path lies in a Data folder the fixture does not create; tests that write the file first
    // make it with mkpath, and one relies on save() creating it.
    QString path = home.file(QStringLiteral("Data/Data.ini"));
};

TEST_F(IniFileTest, KeepsFileOrderThroughEditsAndASave) {
    QDir().mkpath(home.file(QStringLiteral("Data")));
    // The input mixes CRLF and LF lines, a comment, padding around key and value, a line without
    // '=', a duplicate key, and the same section again in another case.
    writeAll(path, "; discount tables\r\n"
                   "[Saturday]\r\n"
                   "18=10\r\n"
                   "  09 = 5  \r\n"
                   "\r\n"
                   "[Monday]\n" // a file edited on Linux
                   "noise without equals sign\n"
                   "12=0\n"
                   "12=99\n"        // the first of two equal keys counts
                   "[saturday]\r\n" // the same section again: its keys join the first
                   "23=15\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Saturday"), QStringLiteral("Monday")}));
    // "09" is read without its padding, and "23" from the later [saturday] is appended to the
    // first section's keys.
    EXPECT_EQ(ini.keys(QStringLiteral("Saturday")),
              QStringList({QStringLiteral("18"), QStringLiteral("09"), QStringLiteral("23")}));
    EXPECT_EQ(ini.readString(QStringLiteral("Saturday"), QStringLiteral("09")),
              QStringLiteral("5"));
    // Of "12=0" and "12=99" the first wins, so the read gives 0 rather than the default -1.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Monday"), QStringLiteral("12"), -1), 0);

    ini.writeInteger(QStringLiteral("Saturday"), QStringLiteral("18"), 20); // keeps its place
    ini.writeInteger(QStringLiteral("Monday"), QStringLiteral("08"), 1);    // end of its section
    ini.writeString(QStringLiteral("Sunday"), QStringLiteral("Name"),
                    s("Caf\xc3\xa9")); // new section
    ASSERT_TRUE(ini.save());

    // After the save the comment and the line without '=' are gone, padding is stripped, every
    // line ends in CRLF, and a blank line comes before each section after the first.
    EXPECT_EQ(readAll(path), QByteArray("[Saturday]\r\n18=20\r\n09=5\r\n23=15\r\n"
                                        "\r\n[Monday]\r\n12=0\r\n08=1\r\n"
                                        "\r\n[Sunday]\r\nName=Caf\xc3\xa9\r\n"));
    // Loading the saved file anew must give the same sections and the same value for every key.
    IniFile again(path);
    EXPECT_EQ(again.sections(), ini.sections());
    for (const QString& s : ini.sections())
        for (const QString& k : ini.keys(s))
            EXPECT_EQ(again.readString(s, k), ini.readString(s, k)) << s.toStdString();
}

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutCase) {
    IniFile ini(path);
    ini.writeString(QStringLiteral("Pages"), QStringLiteral("Clients"), QStringLiteral("1"));
    // The second write, in other case, replaces "Clients" and keeps the first spelling of both
    // section and key.
    ini.writeString(QStringLiteral("PAGES"), QStringLiteral("clients"), QStringLiteral("2"));
    ini.writeString(QStringLiteral("pages"), QStringLiteral("Members"), QStringLiteral("3"));
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Pages")}));
    EXPECT_EQ(ini.keys(QStringLiteral("pAgEs")),
              QStringList({QStringLiteral("Clients"), QStringLiteral("Members")}));
    EXPECT_EQ(ini.readString(QStringLiteral("pages"), QStringLiteral("CLIENTS")),
              QStringLiteral("2"));
    EXPECT_TRUE(ini.hasSection(QStringLiteral("PAGES")));
    EXPECT_TRUE(ini.hasKey(QStringLiteral("Pages"), QStringLiteral("members")));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Pages"), QStringLiteral("Cash")));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Other"), QStringLiteral("Clients")));
    // A missing section gives the default passed to readString.
    EXPECT_EQ(
        ini.readString(QStringLiteral("Other"), QStringLiteral("Clients"), QStringLiteral("d")),
        QStringLiteral("d"));
}

TEST_F(IniFileTest, DeletesKeysAndSections) {
    IniFile ini(path);
    for (const char* section : {"PC01", "PC02"})
        for (const char* k : {"Left", "Top"})
            ini.writeInteger(s(section), s(k), 10);
    // Deletes match without case; deleting a key or section that doesn't exist does nothing and
    // doesn't stop the save.
    ini.deleteKey(QStringLiteral("pc01"), QStringLiteral("LEFT"));
    ini.eraseSection(QStringLiteral("Pc02"));
    ini.deleteKey(QStringLiteral("Absent"), QStringLiteral("Left"));
    ini.eraseSection(QStringLiteral("Absent"));
    ASSERT_TRUE(ini.save());

    IniFile again(path);
    EXPECT_EQ(again.sections(), QStringList({QStringLiteral("PC01")}));
    EXPECT_EQ(again.keys(QStringLiteral("PC01")), QStringList({QStringLiteral("Top")}));
    EXPECT_FALSE(again.hasSection(QStringLiteral("PC02")));
}

TEST_F(IniFileTest, TextThatIsNotANumberGivesTheDefault) {
    // nullopt means the reader must return the default; readBool is called with both defaults so a
    // fallback can't pass by chance.
    struct Case {
        const char* text;
        std::optional<qint64> integer;
        std::optional<bool> boolean;
        std::optional<double> real;
    };
    const Case cases[] = {
        {"42", 42, std::nullopt, 42.0},
        {"-7", -7, std::nullopt, -7.0},
        {"1", 1, true, 1.0},
        {"0", 0, false, 0.0},
        {"TRUE", std::nullopt, true, std::nullopt},
        {"false", std::nullopt, false, std::nullopt},
        {"yes", std::nullopt, std::nullopt, std::nullopt},
        {"2.5", std::nullopt, std::nullopt, 2.5},
        {"2,5", std::nullopt, std::nullopt, std::nullopt},
        {"1e3", std::nullopt, std::nullopt, 1000.0},
        {"12abc", std::nullopt, std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt, std::nullopt},
        {"99999999999999999999", std::nullopt, std::nullopt, 1e20},
        {"nan", std::nullopt, std::nullopt, std::nullopt},
        {"inf", std::nullopt, std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt, std::nullopt},
    };
    IniFile ini(path);
    const QString section = QStringLiteral("S");
    for (const Case& c : cases) {
        // The empty text is stored under the key "empty".
        const QString k = s(c.text).isEmpty() ? QStringLiteral("empty") : s(c.text);
        ini.writeString(section, k, s(c.text));
        // "12abc", "0x10" and "2,5" give defaults everywhere; "1e3" and the 20-digit number are
        // valid floats but not integers, the latter too large; only 1/0 and true/false in any case
        // are booleans; "nan" and "inf" are not accepted as floats.
        EXPECT_EQ(ini.readInteger(section, k, -99), c.integer.value_or(-99)) << c.text;
        EXPECT_EQ(ini.readBool(section, k, true), c.boolean.value_or(true)) << c.text;
        EXPECT_EQ(ini.readBool(section, k, false), c.boolean.value_or(false)) << c.text;
        EXPECT_EQ(ini.readFloat(section, k, -0.5), c.real.value_or(-0.5)) << c.text;
    }
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("missing"), 5), 5);
    EXPECT_EQ(ini.readFloat(QStringLiteral("missing"), QStringLiteral("missing"), 1.5), 1.5);
}

TEST_F(IniFileTest, FloatsAreWrittenShortAndReadBackExactly) {
    struct Case {
        double value;
        const char* text;
    };
    // A null text means the written form isn't checked, only that the value reads back equal after
    // a save.
    const Case cases[] = {
        {3.0, "3"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {1500000.0, "1500000"},
        {0.0, "0"},
        {1.0 / 3.0, nullptr},
        {1e-7, nullptr},
        {1e300, nullptr},
        {std::numeric_limits<double>::denorm_min(), nullptr},
        {123456.7891, "123456.7891"},
    };
    {
        IniFile ini(path);
        for (const Case& c : cases)
            ini.writeFloat(QStringLiteral("F"), QString::number(&c - cases), c.value);
        for (const Case& c : cases) {
            if (c.text) {
                EXPECT_EQ(ini.readString(QStringLiteral("F"), QString::number(&c - cases)),
                          s(c.text));
            }
        }
        ASSERT_TRUE(ini.save());
    }
    // A new IniFile reads the saved text, so exact equality proves values like 1.0 / 3.0, 1e300
    // and denorm_min survive as text.
    IniFile ini(path);
    for (const Case& c : cases)
        EXPECT_EQ(ini.readFloat(QStringLiteral("F"), QString::number(&c - cases)), c.value)
            << ini.readString(QStringLiteral("F"), QString::number(&c - cases)).toStdString();
}

TEST_F(IniFileTest, AValueCannotBreakIntoNewLines) {
    IniFile ini(path);
    // Each CR and LF is written as a space, so the value can't start a line of its own such as a
    // new section.
    ini.writeString(QStringLiteral("PC01"), QStringLiteral("Caption"),
                    QStringLiteral("a\r\n[Evil]\nLeft=1"));
    ASSERT_TRUE(ini.save());
    IniFile again(path);
    EXPECT_EQ(again.sections(), QStringList({QStringLiteral("PC01")}));
    EXPECT_EQ(again.readString(QStringLiteral("PC01"), QStringLiteral("Caption")),
              QStringLiteral("a  [Evil] Left=1"));
}

TEST_F(IniFileTest, ReadsUtf8AndOldAnsiLines) {
    QDir().mkpath(home.file(QStringLiteral("Data")));
    // The bytes start with a UTF-8 BOM; the "Old" line holds é as a single byte, which is not
    // valid UTF-8.
    writeAll(path, "\xEF\xBB\xBF[Names]\r\nNew=Caf\xc3\xa9\r\nOld=Caf\xe9\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.sections(), QStringList({QStringLiteral("Names")}));
    EXPECT_EQ(ini.readString(QStringLiteral("Names"), QStringLiteral("New")), s("Caf\xc3\xa9"));
    EXPECT_EQ(ini.readString(QStringLiteral("Names"), QStringLiteral("Old")), s("Caf\xc3\xa9"));
}

TEST_F(IniFileTest, AMissingFileReadsEmptyAndReloadForgetsEdits) {
    IniFile ini(path);
    EXPECT_TRUE(ini.sections().isEmpty());
    // reload returns false when there is no file to read.
    EXPECT_FALSE(ini.reload());
    ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("v"));
    ASSERT_TRUE(ini.save()); // creates the missing "Data" folder too
    ini.writeString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("unsaved"));
    // A successful reload drops the unsaved edit and brings back the saved value.
    EXPECT_TRUE(ini.reload());
    EXPECT_EQ(ini.readString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("v"));
}

// Runs `body` in a child process without root's rights (root writes into read-only folders
// anyway) and gives its exit code.
int runUnprivileged(const std::function<int()>& body) {
    // fork runs body in a child; a root child drops to fixed non-root ids, group before user since
    // a process can no longer change its group once it isn't root, and exits with 100 if that
    // fails.
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        // _exit ends the child without running the parent's exit handlers or destructors it
        // inherited.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code of body, or -1 if the child ended by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(IniFileTest, AFailedSaveReturnsFalseAndLeavesTheOldFile) {
    const QString folder = home.file(QStringLiteral("Data"));
    QDir().mkpath(folder);
    const QByteArray old = "[Pages]\r\nClients=0\r\n";
    writeAll(path, old);
    const auto open = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::ExeOwner |
                      QFile::ExeGroup | QFile::ExeOther;
    // The home root keeps write for its owner only, and the file is writable by anyone, while the
    // Data folder below becomes read-only.
    ASSERT_TRUE(QFile::setPermissions(home.root(), open | QFile::WriteOwner));
    // The file itself stays writable for anyone: only a save that writes in place could
    // succeed, and that is what a crash would leave half-written.
    ASSERT_TRUE(QFile::setPermissions(path, open | QFile::WriteOwner | QFile::WriteGroup |
                                                QFile::WriteOther));
    ASSERT_TRUE(QFile::setPermissions(folder, open)); // read-only folder

    // Exit codes: 0 means save returned false, 1 that it succeeded, 2 that the child could not
    // read the file, 100 that it could not drop root's rights.
    const int saved = runUnprivileged([&] {
        IniFile ini(path);
        if (ini.readInteger(QStringLiteral("Pages"), QStringLiteral("Clients"), -1) != 0)
            return 2; // the child could not even read the file: the test proves nothing
        ini.writeInteger(QStringLiteral("Pages"), QStringLiteral("Clients"), 5);
        return ini.save() ? 1 : 0;
    });
    // Write permission is given back to the folder before the checks, whatever the child returned.
    QFile::setPermissions(folder, open | QFile::WriteOwner);

    EXPECT_EQ(saved, 0);
    EXPECT_EQ(readAll(path), old);
    // No temporary or backup file may be left in the folder beside Data.ini.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({QStringLiteral("Data.ini")}));
}

} // namespace
