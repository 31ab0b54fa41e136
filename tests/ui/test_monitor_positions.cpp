/*
 * Checks that MonitorPositions keeps each host's icon coordinates in an INI file and reads them
 * back. Each test prepares the file under a temporary home, builds a MonitorPositions on that
 * path, and checks has() and placed(). store() changes memory, and save() writes the file.
 * placed() takes a fallback point that supplies any coordinate the file lacks or cannot use.
 */
#include "platform/ini_file.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "support/text.h"
#include "ui/monitor_positions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace lanora;
using lanora::ui::MonitorPositions;

namespace {

using lanora::test::s;
using lanora::test::writeAll;

// Every host name holds a character that matters to INI syntax or is not ASCII. Each one must come
// back unchanged from a fresh read, so the section naming has to carry these characters intact.
TEST(MonitorPositions, HostsOfAnyShapeComeBackFromTheFile) {
    test::TempHome home;
    const QString path = home.file(platform::files::MonitorsIni);
    struct Case {
        QString host;
        QPoint at;
    };
    const Case cases[] = {
        {s("PC01"), {0, 0}},
        {s("Bar]Room"), {120, 40}},       // the section's closing bracket inside the name
        {s("a=b"), {7, 9}},               // what separates a key from its value
        {s("Front Desk 2"), {-30, 2000}}, // inner spaces; icons may sit left of the view
        {s("[Games]"), {64, 64}},         // brackets at both ends
        {s("Kafé-Ünïcode"), {1, 2}},      // not ASCII
        {s("pc;comment"), {5, 6}},        // a comment sign inside
    };
    {
        // The writer lives only inside this block, so the reread below sees nothing but what
        // save() put on disk.
        MonitorPositions positions(path);
        for (const Case& c : cases)
            positions.store(c.host, c.at);
        ASSERT_TRUE(positions.save());
    }
    const MonitorPositions reread(path);
    for (const Case& c : cases) {
        EXPECT_TRUE(reread.has(c.host)) << c.host.toStdString();
        // The fallback (-1, -1) matches none of the case points, so a coordinate lost on the way
        // would show as a mismatch here.
        EXPECT_EQ(reread.placed(c.host, {-1, -1}), c.at) << c.host.toStdString();
    }
    // The file is the plain INI the program always wrote.
    EXPECT_EQ(platform::IniFile(path).readInteger(s("Front Desk 2"), s("Top")), 2000);
}

// Each section covers one gap: a missing Top, a Top that is not a number, values beyond 32-bit
// range, and no keys at all. An unknown host is not known, but placed() still answers with the
// current point.
TEST(MonitorPositions, WhatTheFileLacksKeepsTheCurrentCoordinate) {
    test::TempHome home;
    const QString path = home.file(platform::files::MonitorsIni);
    writeAll(path, "[OnlyLeft]\r\nLeft=10\r\n"
                   "[BadTop]\r\nLeft=4\r\nTop=abc\r\n"
                   "[Far]\r\nLeft=99999999999\r\nTop=-99999999999\r\n"
                   "[Empty]\r\n");
    const MonitorPositions positions(path);
    const QPoint current(300, 400);
    struct Case {
        const char* host;
        bool known;
        QPoint placed;
    };
    // 99999999999 does not fit an int, and the expected result is clamped to ±16777215, the same
    // limit as Qt's QWIDGETSIZE_MAX.
    const Case cases[] = {
        {"OnlyLeft", true, {10, 400}},        {"BadTop", true, {4, 400}},
        {"Far", true, {16777215, -16777215}}, // no further than a widget can reach
        {"Empty", true, {300, 400}},          {"Unknown", false, {300, 400}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(positions.has(s(c.host)), c.known) << c.host;
        EXPECT_EQ(positions.placed(s(c.host), current), c.placed) << c.host;
    }
}

// The lower-case store must update the existing PC1 section under its original spelling, since the
// sections list stays exactly PC1 and PC2. Adding a pc1 section would break that.
TEST(MonitorPositions, StoringAgainMovesTheIconAndKeepsOtherHosts) {
    test::TempHome home;
    const QString path = home.file(platform::files::MonitorsIni);
    writeAll(path, "[PC1]\r\nLeft=1\r\nTop=2\r\n[PC2]\r\nLeft=3\r\nTop=4\r\n");
    MonitorPositions positions(path);
    positions.store(s("pc1"), {50, 60}); // host names match whatever their case
    ASSERT_TRUE(positions.save());
    const platform::IniFile file(path);
    EXPECT_EQ(file.sections(), (QStringList{s("PC1"), s("PC2")}));
    // The default QPoint() fallback is (0, 0), and both stored coordinates differ from it.
    EXPECT_EQ(MonitorPositions(path).placed(s("PC1"), {}), QPoint(50, 60));
    EXPECT_EQ(MonitorPositions(path).placed(s("PC2"), {}), QPoint(3, 4));
}

} // namespace
