/*
 * Byte codecs for the settings records. Each encode() lays the fields at fixed offsets in a buffer
 * of the record's Size through net::WireWriter. Each decode() checks the size and reads the same
 * offsets back through net::WireReader. A short string takes a length byte plus its capacity, so a
 * ShortString<255> spans 256 bytes and a ShortString<75> spans 76. TPrinterRecord reuses the
 * TFontInfo codec on its slice.
 */
#include "settings/records.h"

#include "net/wire.h"

namespace lanora::settings {

QString TDirs::letters() const {
    QString out;
    for (int i = 0; i < Size; ++i)
        if (selected[size_t(i)])
            out += QChar(u'C' + i);
    return out;
}

bool TDirs::setLetters(const QString& text) {
    std::array<bool, Size> chosen{};
    for (QChar c : text) {
        // Upper-casing first lets "ce" and "CE" both give indexes 0 and 2; "B" gives -1 and "["
        // gives 24, and both are refused.
        const int i = c.toUpper().unicode() - u'C';
        if (i < 0 || i >= Size)
            return false;
        chosen[size_t(i)] = true;
    }
    // The array is replaced only after every character passed, so an empty string clears every
    // drive.
    selected = chosen;
    return true;
}

QByteArray encode(const TFontInfo& r) {
    // Layout: the name takes bytes 0–75, CharSet 76, PointSize 80, Color 84 and Style 88, for 89
    // bytes in all.
    net::WireWriter w(TFontInfo::Size);
    w.put(0, net::ShortString<75>::fromText(r.FontName));
    w.put<qint32>(76, r.CharSet);
    w.put<qint32>(80, r.PointSize);
    w.put<qint32>(84, r.Color);
    w.put<quint8>(88, r.Style);
    return w.take();
}

bool decode(QByteArrayView bytes, TFontInfo& r) {
    if (bytes.size() != TFontInfo::Size)
        return false;
    const net::WireReader in(bytes);
    r.FontName = in.shortString<75>(0).text();
    r.CharSet = in.get<qint32>(76);
    r.PointSize = in.get<qint32>(80);
    r.Color = in.get<qint32>(84);
    r.Style = in.get<quint8>(88);
    return true;
}

QByteArray encode(const TPrinterRecord& r) {
    net::WireWriter w(TPrinterRecord::Size);
    w.put(0, net::ShortString<255>::fromText(r.Name));
    w.put<qint32>(256, r.MarginX);
    w.put<qint32>(260, r.MarginY);
    // The font takes bytes 264 to 352, filling the record's 353 bytes.
    w.putBytes(264, encode(r.Font));
    return w.take();
}

bool decode(QByteArrayView bytes, TPrinterRecord& r) {
    if (bytes.size() != TPrinterRecord::Size)
        return false;
    const net::WireReader in(bytes);
    TPrinterRecord out;
    out.Name = in.shortString<255>(0).text();
    out.MarginX = in.get<qint32>(256);
    out.MarginY = in.get<qint32>(260);
    // The slice is exactly TFontInfo::Size bytes, so the inner size check passes.
    decode(in.slice(264, TFontInfo::Size), out.Font);
    r = out;
    return true;
}

QByteArray encode(const TFilterData& r) {
    net::WireWriter w(TFilterData::Size);
    w.put<quint32>(0, r.DataSize);
    w.put<bool>(4, r.Active);
    w.put<bool>(5, r.ShowReason);
    w.put<bool>(6, r.ShowReason2);
    w.put<bool>(7, r.ShowReason3);
    // The three reasons sit at 8, 264 and 520, each 256 bytes long; BWidth then occupies the
    // unaligned bytes 777 to 780.
    w.put(8, net::ShortString<255>::fromText(r.Reason));
    w.put(264, net::ShortString<255>::fromText(r.Reason2));
    w.put(520, net::ShortString<255>::fromText(r.Reason3));
    w.put<bool>(776, r.BWEnabled);
    w.put<qint32>(777, r.BWidth);
    return w.take();
}

bool decode(QByteArrayView bytes, TFilterData& r) {
    if (bytes.size() != TFilterData::Size)
        return false;
    const net::WireReader in(bytes);
    r.DataSize = in.get<quint32>(0);
    r.Active = in.get<bool>(4);
    r.ShowReason = in.get<bool>(5);
    r.ShowReason2 = in.get<bool>(6);
    r.ShowReason3 = in.get<bool>(7);
    r.Reason = in.shortString<255>(8).text();
    r.Reason2 = in.shortString<255>(264).text();
    r.Reason3 = in.shortString<255>(520).text();
    r.BWEnabled = in.get<bool>(776);
    r.BWidth = in.get<qint32>(777);
    return true;
}

QByteArray encode(const TDirs& r) {
    net::WireWriter w(TDirs::Size);
    for (int i = 0; i < TDirs::Size; ++i)
        if (r.selected[size_t(i)])
            w.put<quint8>(i, quint8('C' + i));
    return w.take();
}

bool decode(QByteArrayView bytes, TDirs& r) {
    if (bytes.size() != TDirs::Size)
        return false;
    for (int i = 0; i < TDirs::Size; ++i)
        r.selected[size_t(i)] = bytes[i] != 0;
    return true;
}

QByteArray encode(const TDownloadInfo& r) {
    net::WireWriter w(TDownloadInfo::Size);
    w.put(0, net::ShortString<255>::fromText(r.sFile));
    w.put(256, net::ShortString<255>::fromText(r.sUrl));
    w.put(512, net::ShortString<255>::fromText(r.sSum));
    w.put(768, net::ShortString<255>::fromText(r.sVersion));
    // The four strings fill bytes 0 to 1023, so the size and the two flags take 1024 to 1029.
    w.put<quint32>(1024, r.sSize);
    w.put<bool>(1028, r.Server);
    w.put<bool>(1029, r.Succ);
    return w.take();
}

bool decode(QByteArrayView bytes, TDownloadInfo& r) {
    if (bytes.size() != TDownloadInfo::Size)
        return false;
    const net::WireReader in(bytes);
    r.sFile = in.shortString<255>(0).text();
    r.sUrl = in.shortString<255>(256).text();
    r.sSum = in.shortString<255>(512).text();
    r.sVersion = in.shortString<255>(768).text();
    r.sSize = in.get<quint32>(1024);
    r.Server = in.get<bool>(1028);
    r.Succ = in.get<bool>(1029);
    return true;
}

QByteArray encode(const DialogFont& r) {
    net::WireWriter w(DialogFont::Size);
    w.put<quint8>(0, r.CharSet);
    // CharSet is one byte, so each later integer is unaligned: Color at 1, Height at 5, the name
    // from 9 through 264.
    w.put<qint32>(1, r.Color);
    w.put<qint32>(5, r.Height);
    w.put(9, net::ShortString<255>::fromText(r.Name));
    w.put<quint8>(265, r.Pitch);
    w.put<qint32>(266, r.PointSize);
    w.put<quint8>(270, r.Style);
    return w.take();
}

bool decode(QByteArrayView bytes, DialogFont& r) {
    if (bytes.size() != DialogFont::Size)
        return false;
    const net::WireReader in(bytes);
    r.CharSet = in.get<quint8>(0);
    r.Color = in.get<qint32>(1);
    r.Height = in.get<qint32>(5);
    r.Name = in.shortString<255>(9).text();
    r.Pitch = in.get<quint8>(265);
    r.PointSize = in.get<qint32>(266);
    r.Style = in.get<quint8>(270);
    return true;
}

} // namespace lanora::settings
