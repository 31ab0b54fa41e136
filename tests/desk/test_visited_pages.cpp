// The visited-page log of a member: the newest visit first, whole records only, and a file
// path that no member name can lead out of its folder.

#include "desk/visited_pages.h"
#include "platform/ansi.h"
#include "platform/datetime.h"

#include "support/temp_home.h"
#include "support/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

#include <gtest/gtest.h>

using namespace lanora;
using namespace lanora::desk;

namespace {

using lanora::test::s;

// Builds one stored record: every byte first set to a filler, the time as the little-endian bits
// of a double, and each text zero-padded to its field's width.
QByteArray record(double time, const char* url, const char* title, const char* application) {
    QByteArray r(VisitedPage::RecordSize, '\xAA'); // bytes this reader never looks at
    quint64 bits = 0;
    // The double's bits are copied into an integer so qToLittleEndian can store them in a fixed
    // byte order.
    std::memcpy(&bits, &time, sizeof bits);
    qToLittleEndian(bits, r.data() + VisitedPage::TimeAt);
    auto put = [&](int at, int size, const char* text) {
        // Clearing the whole field first leaves zeros after a text shorter than the field.
        r.replace(at, size, QByteArray(size, '\0'));
        r.replace(at, int(std::strlen(text)), text);
    };
    put(VisitedPage::UrlAt, VisitedPage::UrlSize, url);
    put(VisitedPage::TitleAt, VisitedPage::TitleSize, title);
    put(VisitedPage::ApplicationAt, VisitedPage::ApplicationSize, application);
    return r;
}

TEST(VisitedPages, NewestFirstAndOnlyWholeRecords) {
    // The title byte \xE9 reads back as é only under this code page.
    ASSERT_TRUE(platform::AnsiCodePage::select(s("WINDOWS-1252")));
    test::TempHome home;
    const QString file = memberUrlLogFile(home.home(), s("alice"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    const double day = platform::encodeDate(2026, 5, 9);
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(record(day + 0.5, "http://a.example/", "A", "firefox.exe"));
    out.write(record(day + 0.6, "http://b.example/", "Caf\xE9", "chrome.exe"));
    out.write(record(day + 0.7, "http://c.example/", "C", "edge.exe"));
    out.write(QByteArray(100, 'x')); // a record still being written
    out.close();

    const VisitedPages pages(home.home(), s("alice"));
    ASSERT_EQ(pages.count(), 3);
    // Records come back in reverse file order, and an index past the last whole record gives
    // nothing.
    const auto newest = pages.item(0);
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->Url, s("http://c.example/"));
    EXPECT_EQ(newest->Time, day + 0.7);
    EXPECT_EQ(newest->Application, s("edge.exe"));
    EXPECT_EQ(pages.item(1)->Title, s("Café"));
    EXPECT_EQ(pages.item(2)->Url, s("http://a.example/"));
    EXPECT_FALSE(pages.item(3));

    // Someone without a log, or no one at all, has visited nothing.
    EXPECT_EQ(VisitedPages(home.home(), s("bob")).count(), 0);
    // An empty member name reads as an empty log.
    EXPECT_EQ(VisitedPages(home.home(), QString()).count(), 0);
}

// Traversal, separator, home, encoded and device names must each end up as urls.dat in a single
// folder directly under Db/urls/users.
TEST(VisitedPages, EveryNameStaysOneFolderBelowTheUsers) {
    test::TempHome home;
    const QString users = QDir::cleanPath(home.file(s("Db/urls/users")));
    for (const char* name :
         {"alice", "..", ".", "../../Data", "a/b", "a\\b", "~root", "çağla", "%2e%2e", "con"}) {
        const QString file = QDir::cleanPath(memberUrlLogFile(home.home(), s(name)));
        const QFileInfo info(file);
        EXPECT_EQ(info.fileName(), s("urls.dat")) << name;
        EXPECT_EQ(QFileInfo(info.path()).path(), users) << name << " -> " << qPrintable(file);
        EXPECT_NE(info.dir().dirName(), s("..")) << name;
        EXPECT_NE(info.dir().dirName(), s(".")) << name;
    }
    // Two names never share a folder.
    EXPECT_NE(memberUrlLogFile(home.home(), s("a/b")), memberUrlLogFile(home.home(), s("a%2Fb")));
}

} // namespace
