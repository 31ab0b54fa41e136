/*
 * Checks that chosen commands keep fixed wire values and their own names. It also checks that
 * every value below CommandCount except cmReserved gets a distinct name starting with "cm" and
 * without '#'. cmReserved and values past the table print as "cm#" followed by their number.
 */
#include "net/commands.h"

#include <gtest/gtest.h>

#include <QSet>

using namespace lanora::net;

TEST(Commands, ValuesAndNamesFollowTheWireTable) {
    struct Case {
        TCafeCommand command;
        int value;
        const char* name;
    };
    const Case cases[] = {
        {cmLoginRequest, 0, "cmLoginRequest"},
        {cmPing, 6, "cmPing"},
        {cmMessage, 7, "cmMessage"},
        {cmSynchronizeServer, 23, "cmSynchronizeServer"},
        {cmOnline, 24, "cmOnline"},
        {cmThumbail, 36, "cmThumbail"},
        {cmSysInfo, 44, "cmSysInfo"},
        {cmUSBProtect, 55, "cmUSBProtect"},
        {cmThumbnail, 60, "cmThumbnail"},
        {cmShowPcName, 62, "cmShowPcName"},
        {cmUSBFile, 64, "cmUSBFile"},
        {cmPing2, 65, "cmPing2"},
        {cmSetTime, 69, "cmSetTime"},
        {cmDirList, 76, "cmDirList"},
        {cmChangeStartTime, 77, "cmChangeStartTime"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(int(c.command), c.value) << c.name;
        EXPECT_EQ(commandName(c.command), QString::fromLatin1(c.name));
    }
}

TEST(Commands, EveryCommandHasItsOwnNameAndOtherBytesShowTheirNumber) {
    QSet<QString> names;
    // cmReserved is skipped here because its name is the numeric "cm#63" form, checked below.
    for (int v = 0; v < CommandCount; ++v) {
        if (v == cmReserved)
            continue;
        const QString name = commandName(TCafeCommand(v));
        EXPECT_TRUE(name.startsWith(QStringLiteral("cm"))) << v;
        EXPECT_FALSE(name.contains(QLatin1Char('#'))) << v;
        names.insert(name);
    }
    // Distinct names for every value except the skipped cmReserved give CommandCount - 1 entries
    // in the set.
    EXPECT_EQ(names.size(), CommandCount - 1);
    EXPECT_EQ(commandName(cmReserved), QStringLiteral("cm#63"));
    EXPECT_EQ(commandName(TCafeCommand(78)), QStringLiteral("cm#78"));
    EXPECT_EQ(commandName(TCafeCommand(255)), QStringLiteral("cm#255"));
}
