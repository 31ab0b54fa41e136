/*
 * Tests the decoders for capture replies. The version string picks the wide or narrow
 * application-list layout, and application and program lists are read from fixed-size rows. Wide
 * text areas end at their bound, and socket and visited-site lists take only as many entries as
 * the bytes actually hold. Each test builds values, encodes them, decodes them back and compares
 * the fields, then cuts, pads or overwrites the bytes to reach the edge cases.
 */
#include "net/capture_replies.h"

#include "support/text.h"

#include <gtest/gtest.h>

namespace lanora::net {
namespace {

using test::s;

TEST(CaptureReplies, TheVersionChoosesTheApplicationListLayout) {
    const struct {
        const char* version;
        bool wide;
    } cases[] = {{"3.9.9", false}, {"4.0", true}, {"4.0.1", true}, {"4.1.16", true}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(wideAppListLayout(s(c.version)), c.wide) << c.version;
}

TEST(CaptureReplies, ApplicationListsInBothLayoutsReadWholeRecordsOnly) {
    TAppListItem game;
    game.Handle = 0x00A1B2C3;
    game.Path = s("C:\\Spiele\\Größe.exe");
    game.Title = s("Größe – Level 2");
    game.Icon = QByteArray("ICON", 4);
    TAppListItem shell;
    shell.Handle = 7;
    shell.Path = s("C:\\Windows\\explorer.exe");

    for (const bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        const QByteArray data = encodeAppList({game, shell}, wide);
        // Two items encode to exactly two rows, so the row size alone fixes the buffer length,
        // whatever text each item holds.
        ASSERT_EQ(data.size(), 2 * (wide ? TAppListItem::WideSize : TAppListItem::NarrowSize));
        // A remainder is no record of the application list; the program list reads it padded.
        const QByteArray withTail = data + QByteArray(5, '\x01');
        const QList<TAppListItem> apps = decodeAppList(withTail, wide);
        ASSERT_EQ(apps.size(), 2);
        EXPECT_EQ(apps[0].Handle, game.Handle);
        EXPECT_EQ(apps[0].Path, game.Path);
        EXPECT_EQ(apps[0].Title, game.Title);
        EXPECT_TRUE(apps[0].Icon.startsWith("ICON"));
        EXPECT_EQ(apps[1].Path, shell.Path);
        // The five extra bytes form a third program-list row, padded; its handle is read from the
        // first four 0x01 bytes, giving 0x01010101.
        EXPECT_EQ(decodeSoftwareList(withTail, wide).size(), 3);
        EXPECT_EQ(decodeSoftwareList(withTail, wide)[2].Handle, 0x01010101u);
    }
    // A 4.0 PC's 9733 bytes are one row.
    EXPECT_EQ(decodeAppList(QByteArray(TAppListItem::WideSize + 1, '\0'), true).size(), 1);
}

TEST(CaptureReplies, WideTextsStopAtTheirAreaWithoutATerminator) {
    // 256 characters with no zero: the text ends with the area, never runs into the next.
    QByteArray record(TAppListItem::WideSize, '\0');
    // Stepping by two sets the first byte of every two-byte unit to 'a', so the path area holds
    // 256 characters and no terminator.
    for (int i = 0; i < TAppListItem::WideTextBytes; i += 2)
        record[TAppListItem::WidePathAt + i] = 'a';
    const TAppListItem item = TAppListItem::decode(record, true);
    EXPECT_EQ(item.Path.size(), 256);
    // The title area after the path stays zero, so it reads as empty.
    EXPECT_TRUE(item.Title.isEmpty());
}

TEST(CaptureReplies, SocketListsReadTheEntriesPresentWhateverTheCountsSay) {
    TSocketEntry web;
    web.LocalAddr = ShortString<15>::fromText(s("192.168.1.23"));
    web.RemoteAddr = ShortString<15>::fromText(s("93.184.216.34"));
    web.Status = ShortString<15>::fromText(s("ESTABLISHED"));
    web.LocalPort = 50123;
    web.RemotePort = 443;
    TSocketEntry dns = web;
    dns.Status = ShortString<15>();
    dns.RemotePort = 53;
    TPortInfo info;
    info.Tcp = {web, web};
    info.Udp = {dns};

    const TPortInfo back = TPortInfo::decode(info.encode());
    ASSERT_EQ(back.Tcp.size(), 2);
    ASSERT_EQ(back.Udp.size(), 1);
    EXPECT_EQ(back.Tcp[1].RemoteAddr.text(), s("93.184.216.34"));
    EXPECT_EQ(back.Tcp[1].Status.text(), s("ESTABLISHED"));
    EXPECT_EQ(back.Tcp[0].LocalPort, 50123);
    EXPECT_EQ(back.Udp[0].RemotePort, 53);

    // The TCP count claims five entries but the data ends after two: two rows, no UDP list.
    QByteArray cut = info.encode().left(4 + 2 * TSocketEntry::RecordSize);
    // Overwrites the first byte of the count with 5, so the count claims five entries.
    cut[0] = 5;
    EXPECT_EQ(TPortInfo::decode(cut).Tcp.size(), 2);
    EXPECT_TRUE(TPortInfo::decode(cut).Udp.isEmpty());
    // A negative count is none.
    EXPECT_TRUE(TPortInfo::decode(QByteArray::fromHex("FFFFFFFF") + web.encode()).Tcp.isEmpty());
}

TEST(CaptureReplies, VisitedSitesAreTheEntriesPresentBesideTheCount) {
    TVisitedList list;
    // Count is 3 while five URLs are given; the round trip keeps both as they stand, so Count is
    // never held against the list length.
    list.Count = 3;
    list.Urls = {s("http://a.example/"), s("https://b.example/ü"), s("c"), s("d"), s("e")};
    const TVisitedList back = TVisitedList::decode(list.encode());
    EXPECT_EQ(back.Count, 3);
    EXPECT_EQ(back.Urls, list.Urls);

    // A short last entry whose length byte promises more gives only what arrived.
    QByteArray cut = list.encode().left(4 + TVisitedList::EntrySize + 4);
    // The second entry's length byte is set to 200, but only four of its bytes arrived: the length
    // byte and "htt".
    cut[4 + TVisitedList::EntrySize] = char(200);
    const TVisitedList partial = TVisitedList::decode(cut);
    ASSERT_EQ(partial.Urls.size(), 2);
    EXPECT_EQ(partial.Urls[1], s("htt"));
}

} // namespace
} // namespace lanora::net
