/*
 * Supplies the bytes a simulated client returns for capture commands. Each supported command maps
 * to a file name. captureContent returns that file from the given folder when it can be read, and
 * otherwise builds a default reply: a bitmap, a PNG, an encoded app or program list, socket or
 * visited data, or zero bytes. Commands without a name get an empty reply. le and be write
 * integers in little- and big-endian order for the bitmap and PNG builders.
 */
#include "clientsim/capture_content.h"

#include "net/capture_replies.h"
#include "platform/zlib.h"

#include <QFile>

#include <zlib.h>

#include <algorithm>

namespace lanora::clientsim {

using namespace net;

namespace {

// Writes the low byte first, shifting 8 bits per step; size 2 keeps only the low two bytes, so
// le(24, 2) is 18 00 in hex.
QByteArray le(quint32 value, int size) {
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i, value >>= 8)
        b[i] = char(value & 0xFF);
    return b;
}

// A 2 x 2 bitmap of 24 bits per pixel: the smallest picture a viewer can open.
QByteArray tinyBitmap() {
    const QByteArray pixels = QByteArray::fromHex("0000FF00FF000000"   // red, green, pad
                                                  "FF0000FFFFFF0000"); // blue, white, pad
    // Pixels begin after the 14-byte file header and the 40-byte info header, 54 bytes in all; the
    // file size adds the 16 pixel bytes.
    const quint32 offset = 14 + 40;
    return "BM" + le(offset + quint32(pixels.size()), 4) + le(0, 4) + le(offset, 4) + le(40, 4) +
           le(2, 4) + le(2, 4) + le(1, 2) + le(24, 2) + le(0, 4) + le(quint32(pixels.size()), 4) +
           le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) + pixels;
}

QByteArray be(quint32 value) {
    // Reverses le's four bytes into the big-endian order PNG uses.
    QByteArray b = le(value, 4);
    std::reverse(b.begin(), b.end());
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    // A chunk is the data length, then type and data, then a CRC computed over type and data only.
    const QByteArray typed = QByteArray(type) + data;
    const auto crc =
        quint32(::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size())));
    return be(quint32(data.size())) + typed + be(crc);
}

// A 1 x 1 PNG: what a thumbnail reply holds.
QByteArray tinyPng() {
    const QByteArray header = be(1) + be(1) + QByteArray::fromHex("0802000000"); // 8-bit RGB
    const QByteArray row = QByteArray::fromHex("0000FF00");                      // filter, blue
    // Signature first, then the header, compressed row and end chunks, in that order.
    return QByteArray::fromHex("89504E470D0A1A0A") + pngChunk("IHDR", header) +
           pngChunk("IDAT", platform::zCompress(row)) + pngChunk("IEND", {});
}

// Two windows: a shell entry and a front window built from the client's foreground file name and
// title, encoded in the layout chosen for the client's version.
QByteArray applications(const Identity& who, const Foreground& foreground) {
    TAppListItem shell;
    shell.Handle = 0x10010;
    shell.Path = QStringLiteral("C:\\Windows\\explorer.exe");
    shell.Title = QStringLiteral("Desktop");
    TAppListItem front;
    front.Handle = 0x20020;
    front.Path = QStringLiteral("C:\\Program Files\\") + foreground.fileName;
    front.Title = foreground.title;
    return encodeAppList({shell, front}, wideAppListLayout(who.version));
}

QByteArray programs(const Identity& who) {
    QList<TAppListItem> items;
    // These entries carry only a name in Path.
    for (const char* name : {"Mozilla Firefox", "Steam", "VLC media player"}) {
        TAppListItem item;
        item.Path = QLatin1String(name);
        items << item;
    }
    return encodeAppList(items, wideAppListLayout(who.version));
}

QByteArray sockets() {
    TSocketEntry web;
    web.LocalAddr = ShortString<15>::fromText(QStringLiteral("127.0.0.2"));
    web.RemoteAddr = ShortString<15>::fromText(QStringLiteral("93.184.216.34"));
    web.Status = ShortString<15>::fromText(QStringLiteral("ESTABLISHED"));
    web.LocalPort = 50123;
    web.RemotePort = 443;
    // The second entry copies the first, then changes the remote side and clears the status.
    TSocketEntry dns = web;
    dns.RemoteAddr = ShortString<15>::fromText(QStringLiteral("127.0.0.53"));
    dns.Status = {};
    dns.RemotePort = 53;
    TPortInfo info;
    info.Tcp = {web};
    info.Udp = {dns};
    return info.encode();
}

QByteArray visited() {
    TVisitedList list;
    list.Urls = {QStringLiteral("http://example.org/"), QStringLiteral("https://example.com/news")};
    // Count is set from the list so the two agree.
    list.Count = qint32(list.Urls.size());
    return list.encode();
}

} // namespace

// An empty name marks a command with no capture.
QString captureFileName(TCafeCommand command) {
    switch (command) {
    case cmScreen:
        return QStringLiteral("screen.bmp");
    case cmThumbnail:
        return QStringLiteral("thumbnail.png");
    case cmThumbail:
        return QStringLiteral("thumbail.bmp");
    case cmWebCamReq:
        return QStringLiteral("webcam.bmp");
    case cmAppList:
        return QStringLiteral("apps.bin");
    case cmSoftwareList:
        return QStringLiteral("software.bin");
    case cmVisited:
        return QStringLiteral("visited.bin");
    case cmSocketInfo:
        return QStringLiteral("sockets.bin");
    case cmGetRestriction:
        return QStringLiteral("restrictions.dat");
    default:
        return {};
    }
}

QByteArray captureContent(TCafeCommand command, const QString& folder, const Identity& who,
                          const Foreground& foreground) {
    const QString name = captureFileName(command);
    if (name.isEmpty())
        return {};
    // A readable file in the folder takes precedence over any built reply; a missing or unreadable
    // one falls through to the switch.
    if (!folder.isEmpty()) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    switch (command) {
    case cmAppList:
        return applications(who, foreground);
    case cmSoftwareList:
        return programs(who);
    case cmSocketInfo:
        return sockets();
    case cmVisited:
        return visited();
    case cmGetRestriction:
        // The restrictions reply is 64 zero bytes.
        return QByteArray(64, '\0');
    case cmThumbnail:
        return tinyPng();
    // Screen, cmThumbail and webcam requests all get the bitmap.
    default:
        return tinyBitmap();
    }
}

} // namespace lanora::clientsim
