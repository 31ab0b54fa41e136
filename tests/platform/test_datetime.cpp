/*
 * Tests conversion between QDateTime and a day-count double whose whole part counts days from 30
 * Dec 1899 and whose fraction is the time of day; for example 1 Jan 1900 06:00 is 2 days plus
 * 0.25, giving 2.25.
 */
#include "platform/datetime.h"

#include <gtest/gtest.h>

using namespace lanora::platform;

TEST(DateTime, EpochAndKnownDays) {
    EXPECT_DOUBLE_EQ(toTDateTime(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    EXPECT_DOUBLE_EQ(toTDateTime(QDateTime(QDate(1900, 1, 1), QTime(6, 0))), 2.25);
    EXPECT_DOUBLE_EQ(encodeDate(2000, 1, 1), 36526.0);
    // Before the epoch the day is negative and the time stays positive.
    EXPECT_DOUBLE_EQ(toTDateTime(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    EXPECT_EQ(toQDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

TEST(DateTime, RoundTripKeepsMilliseconds) {
    const QDateTime dt(QDate(2026, 12, 12), QTime(23, 59, 59, 999));
    EXPECT_EQ(toQDateTime(toTDateTime(dt)), dt);
}

TEST(DateTime, TimeTextsWrapAtADay) {
    EXPECT_EQ(formatHhNnSs(encodeDate(2026, 1, 1) + encodeTime(8, 5, 9)),
              QStringLiteral("08:05:09"));
    EXPECT_EQ(secondsAsTime(0), QStringLiteral("00:00:00"));
    EXPECT_EQ(secondsAsTime(3 * 3600 + 61), QStringLiteral("03:01:01"));
    // secondsAsTime wraps at a day: 25 hours shows as 01:00:00.
    EXPECT_EQ(secondsAsTime(25 * 3600), QStringLiteral("01:00:00"));
    // From 10:00:00 to 10:47:30 is 47 * 60 + 30 = 2850 seconds.
    EXPECT_EQ(secondsBetween(encodeTime(10, 0, 0), encodeTime(10, 47, 30)), 2850);
}
