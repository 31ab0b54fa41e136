#include "settings/records.h"

#include "platform/ansi.h"

#include <QtEndian>

#include <cstring>

namespace lanora::settings {

namespace {

// Writes fields at fixed offsets into a zero-filled record.
class Writer {
public:
    explicit Writer(int size) : bytes_(size, '\0') {}

    void u8(int at, quint8 v) { bytes_[at] = char(v); }
    void flag(int at, bool v) { u8(at, v ? 1 : 0); }
    void i32(int at, qint32 v) { qToLittleEndian(v, bytes_.data() + at); }
    void u32(int at, quint32 v) { qToLittleEndian(v, bytes_.data() + at); }
    void shortString(int at, const QString& text, int capacity) {
        const QByteArray ansi = platform::toAnsi(text).left(capacity);
        bytes_[at] = char(ansi.size());
        std::memcpy(bytes_.data() + at + 1, ansi.constData(), size_t(ansi.size()));
    }
    void raw(int at, const QByteArray& b) {
        std::memcpy(bytes_.data() + at, b.constData(), size_t(b.size()));
    }
    QByteArray take() { return std::move(bytes_); }

private:
    QByteArray bytes_;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : b_(bytes) {}

    quint8 u8(int at) const { return quint8(b_[at]); }
    bool flag(int at) const { return u8(at) != 0; }
    qint32 i32(int at) const { return qFromLittleEndian<qint32>(b_.data() + at); }
    quint32 u32(int at) const { return qFromLittleEndian<quint32>(b_.data() + at); }
    // A length byte beyond the field's capacity is cut to the capacity.
    QString shortString(int at, int capacity) const {
        const int length = qMin(int(u8(at)), capacity);
        return platform::fromAnsi(b_.sliced(at + 1, length));
    }
    QByteArrayView slice(int at, int size) const { return b_.sliced(at, size); }

private:
    QByteArrayView b_;
};

} // namespace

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
        const int i = c.toUpper().unicode() - u'C';
        if (i < 0 || i >= Size)
            return false;
        chosen[size_t(i)] = true;
    }
    selected = chosen;
    return true;
}

QByteArray encode(const TFontInfo& r) {
    Writer w(TFontInfo::Size);
    w.shortString(0, r.FontName, 75);
    w.i32(76, r.CharSet);
    w.i32(80, r.PointSize);
    w.i32(84, r.Color);
    w.u8(88, r.Style);
    return w.take();
}

bool decode(QByteArrayView bytes, TFontInfo& r) {
    if (bytes.size() != TFontInfo::Size)
        return false;
    const Reader in(bytes);
    r.FontName = in.shortString(0, 75);
    r.CharSet = in.i32(76);
    r.PointSize = in.i32(80);
    r.Color = in.i32(84);
    r.Style = in.u8(88);
    return true;
}

QByteArray encode(const TPrinterRecord& r) {
    Writer w(TPrinterRecord::Size);
    w.shortString(0, r.Name, 255);
    w.i32(256, r.MarginX);
    w.i32(260, r.MarginY);
    w.raw(264, encode(r.Font));
    return w.take();
}

bool decode(QByteArrayView bytes, TPrinterRecord& r) {
    if (bytes.size() != TPrinterRecord::Size)
        return false;
    const Reader in(bytes);
    TPrinterRecord out;
    out.Name = in.shortString(0, 255);
    out.MarginX = in.i32(256);
    out.MarginY = in.i32(260);
    decode(in.slice(264, TFontInfo::Size), out.Font);
    r = out;
    return true;
}

QByteArray encode(const TFilterData& r) {
    Writer w(TFilterData::Size);
    w.u32(0, r.DataSize);
    w.flag(4, r.Active);
    w.flag(5, r.ShowReason);
    w.flag(6, r.ShowReason2);
    w.flag(7, r.ShowReason3);
    w.shortString(8, r.Reason, 255);
    w.shortString(264, r.Reason2, 255);
    w.shortString(520, r.Reason3, 255);
    w.flag(776, r.BWEnabled);
    w.i32(777, r.BWidth);
    return w.take();
}

bool decode(QByteArrayView bytes, TFilterData& r) {
    if (bytes.size() != TFilterData::Size)
        return false;
    const Reader in(bytes);
    r.DataSize = in.u32(0);
    r.Active = in.flag(4);
    r.ShowReason = in.flag(5);
    r.ShowReason2 = in.flag(6);
    r.ShowReason3 = in.flag(7);
    r.Reason = in.shortString(8, 255);
    r.Reason2 = in.shortString(264, 255);
    r.Reason3 = in.shortString(520, 255);
    r.BWEnabled = in.flag(776);
    r.BWidth = in.i32(777);
    return true;
}

QByteArray encode(const TDirs& r) {
    Writer w(TDirs::Size);
    for (int i = 0; i < TDirs::Size; ++i)
        if (r.selected[size_t(i)])
            w.u8(i, quint8('C' + i));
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
    Writer w(TDownloadInfo::Size);
    w.shortString(0, r.sFile, 255);
    w.shortString(256, r.sUrl, 255);
    w.shortString(512, r.sSum, 255);
    w.shortString(768, r.sVersion, 255);
    w.u32(1024, r.sSize);
    w.flag(1028, r.Server);
    w.flag(1029, r.Succ);
    return w.take();
}

bool decode(QByteArrayView bytes, TDownloadInfo& r) {
    if (bytes.size() != TDownloadInfo::Size)
        return false;
    const Reader in(bytes);
    r.sFile = in.shortString(0, 255);
    r.sUrl = in.shortString(256, 255);
    r.sSum = in.shortString(512, 255);
    r.sVersion = in.shortString(768, 255);
    r.sSize = in.u32(1024);
    r.Server = in.flag(1028);
    r.Succ = in.flag(1029);
    return true;
}

QByteArray encode(const DialogFont& r) {
    Writer w(DialogFont::Size);
    w.u8(0, r.CharSet);
    w.i32(1, r.Color);
    w.i32(5, r.Height);
    w.shortString(9, r.Name, 255);
    w.u8(265, r.Pitch);
    w.i32(266, r.PointSize);
    w.u8(270, r.Style);
    return w.take();
}

bool decode(QByteArrayView bytes, DialogFont& r) {
    if (bytes.size() != DialogFont::Size)
        return false;
    const Reader in(bytes);
    r.CharSet = in.u8(0);
    r.Color = in.i32(1);
    r.Height = in.i32(5);
    r.Name = in.shortString(9, 255);
    r.Pitch = in.u8(265);
    r.PointSize = in.i32(266);
    r.Style = in.u8(270);
    return true;
}

} // namespace lanora::settings
