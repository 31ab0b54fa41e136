/*
 * Checks appendLogLine: each call appends the text as UTF-8 followed by CRLF, an empty text giving
 * an empty line, and creates a missing file; it returns false when the folder is missing or the
 * path is itself a folder.
 */
#include "platform/log_file.h"

#include "support/temp_home.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lanora::platform;

TEST(LogFile, AppendsCrLfLinesAndCreatesTheFileButNoFolder) {
    lanora::test::TempHome home;
    const QString path = home.file(QStringLiteral("Error.log"));
    EXPECT_TRUE(appendLogLine(path, QStringLiteral("first")));
    EXPECT_TRUE(appendLogLine(path, QString()));
    EXPECT_TRUE(appendLogLine(path, QString::fromUtf8("Caf\xc3\xa9 :: second")));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("first\r\n\r\nCaf\xc3\xa9 :: second\r\n"));

    EXPECT_FALSE(appendLogLine(home.file(QStringLiteral("missing/Dump.log")), QStringLiteral("x")));
    EXPECT_FALSE(appendLogLine(home.root(), QStringLiteral("x"))); // a folder, not a file
}
