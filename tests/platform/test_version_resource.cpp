#include "platform/version_resource.h"

#include "support/program_file.h"
#include "support/text.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace lanora::platform {
namespace {

using test::ProgramFile;
using test::s;

TEST(VersionResource, TheStringTableOfTheFirstTranslationIsRead) {
    ProgramFile f;
    const QByteArray file = f.program(f.versionResource(
        s("040904B0"), {{s("FileDescription"), s("UpdateFile")}, {s("FileVersion"), s("4.1.20.0")}},
        true));
    const TVersionObject version = TVersionObject::parse(file);
    EXPECT_EQ(version.FileDescription(), s("UpdateFile"));
    EXPECT_EQ(version.FileVersion(), s("4.1.20.0"));
    EXPECT_EQ(version.value(s("fileversion")), s("4.1.20.0"));
    EXPECT_TRUE(version.value(s("CompanyName")).isEmpty());

    // The same table without a translation entry is not the default one: nothing is read.
    EXPECT_TRUE(TVersionObject::parse(f.program(f.versionResource(
                                          s("040904B0"), {{s("FileVersion"), s("1")}}, false)))
                    .isEmpty());
    // Without a translation entry the table "040904E4" is.
    EXPECT_EQ(TVersionObject::parse(f.program(f.versionResource(
                                        s("040904e4"), {{s("FileVersion"), s("2.0")}}, false)))
                  .FileVersion(),
              s("2.0"));
}

TEST(VersionResource, FilesWithoutAResourceGiveEmptyTexts) {
    ProgramFile f;
    QTemporaryDir dir;
    QFile text(dir.filePath(s("readme.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("MZ but not a program");
    text.close();
    EXPECT_TRUE(TVersionObject::read(text.fileName()).isEmpty());
    EXPECT_TRUE(TVersionObject::read(dir.filePath(s("missing.exe"))).isEmpty());
    EXPECT_TRUE(TVersionObject::parse(f.program({})).isEmpty());
}

TEST(VersionResource, CutOrDamagedFilesAreReadWithinTheirBytes) {
    ProgramFile f;
    const QByteArray whole = f.program(
        f.versionResource(s("040904B0"), {{s("FileDescription"), s("UpdateFile")}}, true));
    // Every cut ends inside the resource or before it: nothing is read, and the sanitizers
    // catch any read beyond the bytes that are there.
    for (qsizetype n = 0; n < whole.size(); ++n)
        EXPECT_TRUE(TVersionObject::parse(whole.left(n)).isEmpty()) << n;
    // Every byte of the headers and directories set to its highest value.
    for (qsizetype at = 0; at < whole.size(); ++at) {
        QByteArray damaged = whole;
        damaged[at] = char(0xFF);
        (void)TVersionObject::parse(damaged);
    }
}

} // namespace
} // namespace lanora::platform
