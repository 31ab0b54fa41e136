/*
 * Checks which file names windowsCanHold accepts. It also checks that foldedName makes names equal
 * when they differ only in letter case, non-ASCII letters included, and keeps distinct names
 * distinct.
 */
#include "sync/windows_names.h"

#include "support/text.h"

#include <gtest/gtest.h>

namespace lanora::sync {
namespace {

using test::s;

TEST(WindowsNames, NamesAPcCannotHoldAreRecognised) {
    // Reserved device names are refused in any letter case and with any extension, as "con.txt",
    // "com1.tar.gz" and "AUX .txt" show. Longer names such as "CONSOLE.txt" and "COM10" pass. A
    // trailing dot or space is refused, and so is the empty name.
    const struct {
        const char* name;
        bool holds;
    } cases[] = {
        {"game.exe", true},    {".hidden", true},         {"Größe ünd 日本.txt", true},
        {"CONSOLE.txt", true}, {"COM10", true},           {"a:b", false},
        {"what?", false},      {"star*", false},          {"pipe|", false},
        {"quote\"", false},    {"less<", false},          {"back\\slash", false},
        {"tab\there", false},  {"ends with dot.", false}, {"ends with space ", false},
        {"CON", false},        {"con.txt", false},        {"Nul", false},
        {"LPT9.log", false},   {"com1.tar.gz", false},    {"AUX .txt", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(windowsCanHold(s(c.name)), c.holds) << c.name;
}

TEST(WindowsNames, FoldedNamesMatchExactlyWhenAPcWouldTakeThemForOne) {
    EXPECT_EQ(foldedName(s("Game.EXE")), foldedName(s("game.exe")));
    EXPECT_EQ(foldedName(s("ÄRGER")), foldedName(s("ärger")));
    // Names that differ only in a digit must stay apart, so a fold that merged them would be
    // caught here.
    EXPECT_NE(foldedName(s("game1.exe")), foldedName(s("game2.exe")));
}

} // namespace
} // namespace lanora::sync
