/*
 * Tests the fixed-layout payload records carried in a client record's 1025-byte Data area. Each
 * record is encoded, checked at byte offsets against hand-made bytes, then decoded and usually
 * re-encoded. Short strings carry a length byte before their characters, integers are
 * little-endian and doubles take eight little-endian bytes. TAppRun, TClientOptions and
 * TCurrencyInfo use bare or UTF-16 text areas instead of short strings. Further tests cover the
 * handle list's count limit, drive-letter filtering in TDirs, putPayload clearing the rest of
 * Data, and how short strings cut and compare.
 */
#include "net/cafe_record.h"
#include "net/payloads.h"

#include <gtest/gtest.h>

using namespace lanora::net;

namespace {

QByteArray bytes(const char* s, qsizetype n) {
    return QByteArray(s, n);
}

// The bytes of a little-endian integer as the test expects them on the wire.
QByteArray le32(quint32 v) {
    // Builds the bytes low byte first, whatever the host's byte order.
    const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                       char(v >> 24)};
    return QByteArray(b, 4);
}

// Makes a ShortString of N characters from Latin-1 text.
template <int N> ShortString<N> ss(const char* text) {
    return ShortString<N>::fromText(QString::fromLatin1(text));
}

} // namespace

TEST(Payloads, RunningAppAndPingReport) {
    TRunningApp app;
    app.Handle = 0xA1B2C3D4;
    // fromUtf8 stores UTF-8 bytes: é takes two and the dash three, so the 14 characters need 17
    // bytes, the 0x11 length checked below.
    app.Text = ShortString<255>::fromUtf8(QStringLiteral("Caf\u00e9 \u2013 Browser"));
    app.Msg = ss<255>("closing");
    app.FileName = ss<50>("game.exe");
    app.ClassName = ss<50>("MainWnd");
    app.ShowMsg = true;

    TPingReport ping;
    ping.App = app;
    ping.OS = ss<255>("Windows 10");
    ping.AdminUser = ss<50>("admin");
    ping.AdminPass = ss<50>("secret");
    ping.Style = ShortString<47>::fromText(QString(60, QLatin1Char('s'))); // cut to 47

    const QByteArray raw = ping.encode();
    // The offsets are Handle 0, Text 4 in a 256-byte area, Msg 260, FileName 516 and ClassName 567
    // at 51 bytes each, and ShowMsg 618. Then come OS 619, AdminUser 875, AdminPass 926 and Style
    // 977, and 977 + 48 gives 1025.
    ASSERT_EQ(raw.size(), 1025);
    EXPECT_EQ(raw.mid(0, 4), le32(0xA1B2C3D4));
    EXPECT_EQ(raw.mid(4, 18), QByteArray("\x11"
                                         "Caf\xC3\xA9 \xE2\x80\x93 Browser"));
    EXPECT_EQ(raw.mid(260, 8), QByteArray("\x07"
                                          "closing"));
    EXPECT_EQ(raw.mid(516, 9), QByteArray("\x08game.exe"));
    EXPECT_EQ(raw.mid(567, 8), QByteArray("\x07MainWnd"));
    EXPECT_EQ(raw[618], '\x01');
    EXPECT_EQ(raw.mid(619, 11), QByteArray("\x0AWindows 10"));
    EXPECT_EQ(raw.mid(875, 6), QByteArray("\x05"
                                          "admin"));
    EXPECT_EQ(raw.mid(926, 7), QByteArray("\x06secret"));
    // Style was cut to 47 characters, so its length byte is 47 and the area ends the record.
    EXPECT_EQ(raw.mid(977), QByteArray(1, char(47)) + QByteArray(47, 's'));

    const TPingReport back = TPingReport::decode(raw);
    EXPECT_EQ(back.App.Text.utf8(), QStringLiteral("Caf\u00e9 \u2013 Browser"));
    EXPECT_EQ(back.App.Handle, 0xA1B2C3D4u);
    EXPECT_TRUE(back.App.ShowMsg);
    EXPECT_EQ(back.Style.size(), 47);
    EXPECT_EQ(back.encode(), raw);
    // A client older than "1.2" sends the window record alone.
    EXPECT_EQ(TRunningApp::decode(raw.left(619)).encode(), app.encode());
}

TEST(Payloads, SysInfoData) {
    TSysInfoData s;
    s.Host = ss<30>("PC03");
    s.IP = ss<30>("10.0.0.3");
    s.User = ss<30>("guest");
    s.Mac = ss<30>("00-11-22-33-44-55");
    s.OS = ss<255>("Windows 7");
    s.MemTotal = 4096;
    s.MemFree = 1024;
    s.Disk = {500'000'000'000LL, 2, 3, 4};
    s.Free = {5, 6, 7, -1};

    const QByteArray raw = s.encode();
    // Four 31-byte short strings reach 124, OS ends at 380, and MemTotal and MemFree take four
    // bytes each. The four 8-byte disk sizes start at 388 and the four free sizes at 420, ending
    // at 452.
    ASSERT_EQ(raw.size(), 452);
    EXPECT_EQ(raw.mid(31, 9), QByteArray("\x08"
                                         "10.0.0.3"));
    EXPECT_EQ(raw.mid(124, 10), QByteArray("\x09Windows 7"));
    EXPECT_EQ(raw.mid(380, 4), le32(4096));
    // 500,000,000,000 is 0x746A528800, stored low byte first.
    EXPECT_EQ(raw.mid(388, 8), bytes("\x00\x88\x52\x6A\x74\x00\x00\x00", 8));
    // -1 as a signed 64-bit value is eight 0xFF bytes.
    EXPECT_EQ(raw.mid(444, 8), QByteArray(8, '\xFF'));

    const TSysInfoData back = TSysInfoData::decode(raw);
    EXPECT_EQ(back.Disk, s.Disk);
    EXPECT_EQ(back.Free, s.Free);
    EXPECT_EQ(back.encode(), raw);
}

TEST(Payloads, SmallCredentialRecords) {
    TPassInfo p;
    p.User = ss<30>("m1");
    p.Pass = ss<30>("old");
    p.NewPass = ss<30>("new");
    p.NewPass2 = ss<30>("new2");
    const QByteArray pr = p.encode();
    // Four 31-byte short strings give 124 bytes, with NewPass2 starting at 93.
    ASSERT_EQ(pr.size(), 124);
    EXPECT_EQ(pr.mid(31, 4), QByteArray("\x03old"));
    EXPECT_EQ(pr.mid(93, 5), QByteArray("\x04new2"));
    EXPECT_EQ(TPassInfo::decode(pr).NewPass2.text(), QStringLiteral("new2"));

    TAdminInfo a;
    a.User = ss<20>("root");
    a.Pass = ss<20>("pw");
    a.Key = ss<20>("NEWKEY");
    a.Tag = 1;
    const QByteArray ar = a.encode();
    // Three 21-byte short strings end at 63, followed by the four-byte Tag.
    ASSERT_EQ(ar.size(), 67);
    EXPECT_EQ(ar.mid(21, 3), QByteArray("\x02pw"));
    EXPECT_EQ(ar.mid(42, 7), QByteArray("\x06NEWKEY"));
    EXPECT_EQ(ar.mid(63, 4), le32(1));
    EXPECT_EQ(TAdminInfo::decode(ar).encode(), ar);

    TDllInfo d;
    d.Name = ss<30>("oremoteserver.dll");
    d.IP = ss<30>("10.0.0.1");
    d.Port = 722;
    const QByteArray dr = d.encode();
    // IP sits at 62 and the four-byte port at 93, after three 31-byte areas, for 97 bytes.
    ASSERT_EQ(dr.size(), 97);
    EXPECT_EQ(dr.mid(62, 9), QByteArray("\x08"
                                        "10.0.0.1"));
    EXPECT_EQ(dr.mid(93, 4), le32(722));
    EXPECT_EQ(TDllInfo::decode(dr).Name.text(), QStringLiteral("oremoteserver.dll"));
}

TEST(Payloads, BannerFileOfferAndTransferOffer) {
    TBannerRecord b;
    b.Active = true;
    b.Name = ss<255>("ad1.jpg");
    b.Size = 70000;
    b.Sum = 0xDEADBEEF;
    b.Interval = 30;
    b.Port = 712;
    const QByteArray br = b.encode();
    // A one-byte Active flag, the 256-byte name, then Size, Sum, Interval and Port as four-byte
    // integers from offset 257.
    ASSERT_EQ(br.size(), 273);
    EXPECT_EQ(br.mid(0, 9), QByteArray("\x01\x07"
                                       "ad1.jpg"));
    EXPECT_EQ(br.mid(257, 16), le32(70000) + le32(0xDEADBEEF) + le32(30) + le32(712));
    const TBannerRecord bb = TBannerRecord::decode(br);
    EXPECT_EQ(bb.Sum, 0xDEADBEEFu);
    EXPECT_EQ(bb.encode(), br);

    TFileOffer f;
    f.Port = 712;
    f.Run = true;
    f.FileName = ss<255>("C:\\PROGRA~1\\X.EXE");
    const QByteArray fr = f.encode();
    ASSERT_EQ(fr.size(), 265);
    // Port takes four bytes, then Run takes one byte, and four zero bytes precede the file name at
    // offset 9.
    EXPECT_EQ(fr.mid(0, 9), le32(712) + bytes("\x01\0\0\0\0", 5));
    EXPECT_EQ(fr.mid(9, 18), QByteArray("\x11"
                                        "C:\\PROGRA~1\\X.EXE"));
    EXPECT_EQ(TFileOffer::decode(fr).encode(), fr);

    TTransferOffer o;
    o.Port = 0;
    o.Value = tmDir;
    const QByteArray orr = o.encode();
    // The offer is a four-byte port, one byte, and a four-byte value, in which tmDir is 10.
    EXPECT_EQ(orr, le32(0) + bytes("\0", 1) + le32(10));
    // The middle byte 0x07 is checked by no field here; Port and Value come from the two four-byte
    // integers around it.
    const TTransferOffer ready = TTransferOffer::decode(le32(5000) + bytes("\x07", 1) + le32(1));
    EXPECT_EQ(ready.Port, 5000);
    EXPECT_EQ(ready.Value, 1);
}

TEST(Payloads, HandleListTakesOnlyASaneCount) {
    THandleList h;
    for (quint32 i = 1; i <= 70; ++i)
        h.Handles.append(i * 16);
    const QByteArray raw = h.encode();
    // Seventy handles are given but encode keeps 61: a four-byte count plus 61 four-byte handles
    // makes 248 bytes.
    ASSERT_EQ(raw.size(), 248);
    EXPECT_EQ(raw.mid(0, 4), le32(61));
    EXPECT_EQ(raw.mid(244, 4), le32(61 * 16));
    EXPECT_EQ(THandleList::decode(raw).Handles.size(), 61);

    struct Case {
        qint32 count;
        qsizetype expected;
    };
    // A count from 0 to 61 is taken as it stands, a negative one gives none, and anything above 61
    // gives 61.
    for (const Case c : {Case{3, 3}, Case{0, 0}, Case{-1, 0}, Case{62, 61}, Case{INT_MAX, 61}}) {
        QByteArray wire = raw;
        wire.replace(0, 4, le32(quint32(c.count)));
        const THandleList got = THandleList::decode(wire);
        EXPECT_EQ(got.Handles.size(), c.expected) << c.count;
        if (!got.Handles.isEmpty()) {
            // Handle i is i * 16, so the last decoded handle shows the handles were read in order
            // from the start.
            EXPECT_EQ(got.Handles.last(), quint32(got.Handles.size() * 16)) << c.count;
        }
    }
}

TEST(Payloads, AppRunFillsItsAreasWithoutLengthBytes) {
    TAppRun a;
    a.szApp = QStringLiteral("C:\\Games\\run.exe");
    a.szParam = QString(300, QLatin1Char('p')); // an area holds 255 characters, no terminator
    const QByteArray raw = a.encode();
    // Two 255-byte areas with no length byte; a shorter text is followed by zero bytes.
    ASSERT_EQ(raw.size(), 510);
    EXPECT_EQ(raw.mid(0, 17), bytes("C:\\Games\\run.exe\0", 17));
    EXPECT_EQ(raw.mid(17, 238), QByteArray(238, '\0'));
    // The 300 characters are cut to 255, filling the area with no terminator.
    EXPECT_EQ(raw.mid(255), QByteArray(255, 'p'));
    const TAppRun back = TAppRun::decode(raw);
    EXPECT_EQ(back.szApp, a.szApp);
    EXPECT_EQ(back.szParam, QString(255, QLatin1Char('p')));
}

TEST(Payloads, CafeItemAndDirs) {
    TCafeItem c;
    c.Name = ss<50>("VIP");
    c.Barcode = ShortString<100>::fromText(QString(100, QLatin1Char('9')));
    c.Price = 2.5;
    c.Qty = 3;
    c.Minimum = 0.25;
    const QByteArray cr = c.encode();
    // Name takes 51 bytes and Barcode 101, ending at 152. Price follows as a double, Qty takes
    // four bytes at 160, and Minimum is a double at 164.
    ASSERT_EQ(cr.size(), 172);
    EXPECT_EQ(cr.mid(51, 1), QByteArray("\x64"));
    // 2.5 as a double is 0x4004000000000000 and 0.25 is 0x3FD0000000000000, both stored low byte
    // first.
    EXPECT_EQ(cr.mid(152, 8), bytes("\0\0\0\0\0\0\x04\x40", 8));
    EXPECT_EQ(cr.mid(160, 4), le32(3));
    EXPECT_EQ(cr.mid(164, 8), bytes("\0\0\0\0\0\0\xD0\x3F", 8));
    EXPECT_EQ(TCafeItem::decode(cr).encode(), cr);

    struct Case {
        const char* setting;
        const char* letters;
    };
    // Letters are upper-cased, and A, B, digits and punctuation are dropped; a repeat keeps only
    // its first place, so "DDCD" gives "DC".
    const Case cases[] = {{"CDE", "CDE"},
                          {"c;d;X", "CDX"},
                          {"ABCZ", "CZ"},
                          {"DDCD", "DC"},
                          {"", ""},
                          {"1:\\", ""},
                          {"CDEFGHIJKLMNOPQRSTUVWXYZ", "CDEFGHIJKLMNOPQRSTUVWXYZ"}};
    for (const Case& k : cases) {
        const TDirs d = TDirs::fromLetters(QString::fromLatin1(k.setting));
        const QByteArray raw = d.encode();
        // The 24 bytes hold each letter from C to Z at most once, padded with zeros.
        ASSERT_EQ(raw.size(), 24);
        EXPECT_EQ(raw.left(int(strlen(k.letters))), QByteArray(k.letters)) << k.setting;
        EXPECT_EQ(raw.mid(int(strlen(k.letters))), QByteArray(24 - int(strlen(k.letters)), '\0'));
        EXPECT_EQ(TDirs::decode(raw).letters(), QString::fromLatin1(k.letters)) << k.setting;
    }
}

TEST(Payloads, ClientOptionsAndCurrencyUseUtf16) {
    TClientOptions o;
    o.WarnFlags = TClientOptions::WarnUser | TClientOptions::WarnUserOnLogout;
    o.NoCafe = true;
    o.NoRequest = true;
    o.USBPricing = true;
    o.Speak = QStringLiteral("# dk kald\u0131");
    const QByteArray raw = o.encode();
    ASSERT_EQ(raw.size(), 987);
    // WarnFlags combines the two flags into 5 and takes the first eight bytes.
    EXPECT_EQ(raw.mid(0, 8), bytes("\x05\0\0\0\0\0\0\0", 8));
    // The three set flags appear as single 0x01 bytes at 144, 151 and 153.
    EXPECT_EQ(raw.mid(143, 12), bytes("\0\x01\0\0\0\0\0\0\x01\0\x01\0", 12));
    // Speak is UTF-16 little-endian from 264 and is followed by a two-byte zero; ı (U+0131)
    // appears as 31 01.
    EXPECT_EQ(raw.mid(264, 22), bytes("#\0 \0d\0k\0 \0k\0a\0l\0d\0\x31\x01\0\0", 22));
    EXPECT_EQ(TClientOptions::decode(raw), o);
    // Every byte not named stays zero.
    QByteArray named = raw;
    named.replace(0, 8, QByteArray(8, '\0'));
    named.replace(144, 10, QByteArray(10, '\0'));
    named.replace(264, 20, QByteArray(20, '\0'));
    EXPECT_EQ(named, QByteArray(987, '\0'));

    TClientOptions longSpeech;
    longSpeech.Speak = QString(300, QLatin1Char('x'));
    const QByteArray lr = longSpeech.encode();
    // The Speak area holds 240 UTF-16 units plus a terminator, so 300 characters come back as 240.
    EXPECT_EQ(TClientOptions::decode(lr).Speak.size(), 240);
    EXPECT_EQ(lr.mid(264 + 480, 2), bytes("\0\0", 2));
    // A peer that fills the area without a terminator still yields at most 240 characters.
    QByteArray unterminated = lr;
    unterminated.replace(264, 482, QByteArray(482, 'y'));
    // Each pair of 'y' bytes forms the unit 0x7979, and decode stops after 240 units when no zero
    // arrives.
    EXPECT_EQ(TClientOptions::decode(unterminated).Speak, QString(240, QChar(0x7979)));

    TCurrencyInfo c;
    c.Symbol = QStringLiteral("\u20ac");
    c.Format = 3;
    c.Thousands = QLatin1Char('.');
    c.Decimal = QLatin1Char(',');
    const QByteArray cr = c.encode();
    // Symbol is a 22-byte UTF-16 area, then Format takes one byte, and Thousands and Decimal take
    // two bytes each.
    ASSERT_EQ(cr.size(), 27);
    EXPECT_EQ(cr.mid(0, 4), bytes("\xAC\x20\0\0", 4));
    EXPECT_EQ(cr.mid(22, 5), bytes("\x03.\0,\0", 5));
    EXPECT_EQ(TCurrencyInfo::decode(cr), c);
    QByteArray fullSymbol = cr;
    fullSymbol.replace(0, 22, QByteArray(22, 'A'));
    // The 22 'A' bytes form 11 units with no zero, yet decode yields at most 10 characters.
    EXPECT_EQ(TCurrencyInfo::decode(fullSymbol).Symbol, QString(10, QChar(0x4141)));
}

TEST(Payloads, TransferRequestCarriesAWholePayloadArea) {
    TTransferRequest t;
    t.Key = ss<30>("QWERTYUIO");
    t.Kind = 8;
    t.Data.fill('d');
    const QByteArray raw = t.encode();
    // Key takes 31 bytes, Kind one byte at 31, and then the whole 1025-byte data area starts at
    // 32.
    ASSERT_EQ(raw.size(), 1057);
    EXPECT_EQ(raw.mid(0, 10), QByteArray("\x09QWERTYUIO"));
    EXPECT_EQ(raw.mid(31, 2), QByteArray("\x08"
                                         "d"));
    EXPECT_EQ(raw.mid(32), QByteArray(1025, 'd'));
    const TTransferRequest back = TTransferRequest::decode(raw);
    EXPECT_EQ(back.Key, t.Key);
    EXPECT_EQ(back.Data, t.Data);
}

TEST(Payloads, PayloadGoesToTheStartOfDataAndClearsTheRest) {
    TCafeRecord data;
    data.fill('\x77'); // a received record's old payload
    TDllInfo d;
    d.Port = 723;
    putPayload(data, d);
    // The TDllInfo port lands at offset 93 of Data, and putPayload zeroes every byte from 97 to
    // 1025, replacing the old 0x77 bytes.
    EXPECT_EQ(QByteArray(data.data() + 93, 4), le32(723));
    EXPECT_EQ(QByteArray(data.data() + 97, 1025 - 97), QByteArray(1025 - 97, '\0'));
    EXPECT_EQ(takePayload<TDllInfo>(data).Port, 723);
}

TEST(Payloads, ShortStringsCutAndCompareAsTheWireDoes) {
    // UTF-8 text cut at the declared length never splits a character.
    const auto cut = ShortString<5>::fromUtf8(QStringLiteral("ab\u20acz")); // 2 + 3 bytes + 1
    EXPECT_EQ(cut.utf8(), QStringLiteral("ab\u20ac"));
    // At 4 bytes the euro sign would be split, so it is dropped whole, leaving "ab".
    const auto split = ShortString<4>::fromUtf8(QStringLiteral("ab\u20ac"));
    EXPECT_EQ(split.utf8(), QStringLiteral("ab"));
    // Characters the code page lacks become '?'; longer text keeps its first N characters.
    EXPECT_EQ(ShortString<3>::fromText(QStringLiteral("\u4e2dabc")).text(), QStringLiteral("?ab"));
    // Only length and characters count: "AB" equals "AB" whatever follows on the wire.
    QByteArray a = bytes("\x02"
                         "AB"
                         "xyz",
                         6);
    QByteArray b = bytes("\x02"
                         "AB"
                         "\0\0\0",
                         6);
    EXPECT_EQ(WireReader(a).shortString<5>(0), WireReader(b).shortString<5>(0));
    // Comparison counts the case of each character, so "AB" and "ab" differ.
    EXPECT_FALSE(ShortString<5>::fromText(QStringLiteral("AB")) ==
                 ShortString<5>::fromText(QStringLiteral("ab")));
}
