/*
 * Decodes and encodes the fixed-size records carried in datagram payloads. Each decode reads every
 * field from a constant offset through a WireReader, and each encode writes the same offsets into
 * a WireWriter of RecordSize bytes and returns its buffer, so both directions share one layout per
 * record. Most text travels as ShortStrings; TAppRun uses zero-padded ANSI areas, TClientOptions
 * and TCurrencyInfo use UTF-16 areas, and TDirs is a raw byte array. TPingReport nests a whole
 * TRunningApp record, and THandleList bounds its count before reading.
 */
#include "net/payloads.h"

#include "platform/ansi.h"

#include <algorithm>

namespace lanora::net {

namespace {

// Cuts the text to at most size characters before platform::toAnsi converts it, for the fixed ANSI
// areas of TAppRun.
QByteArray ansiArea(const QString& text, int size) {
    return platform::toAnsi(text.left(size));
}

} // namespace

// The same record serves as the client's report of a window and, through closingRequest, as the
// request to close that window.
TRunningApp TRunningApp::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TRunningApp a;
    a.Handle = r.get<quint32>(HandleAt);
    a.Text = r.shortString<255>(TextAt);
    a.Msg = r.shortString<255>(MsgAt);
    a.FileName = r.shortString<50>(FileNameAt);
    a.ClassName = r.shortString<50>(ClassNameAt);
    a.ShowMsg = r.get<bool>(ShowMsgAt);
    return a;
}

QByteArray TRunningApp::encode() const {
    WireWriter w(RecordSize);
    w.put(HandleAt, Handle);
    w.put(TextAt, Text);
    w.put(MsgAt, Msg);
    w.put(FileNameAt, FileName);
    w.put(ClassNameAt, ClassName);
    w.put(ShowMsgAt, ShowMsg);
    return w.take();
}

TSysInfoData TSysInfoData::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TSysInfoData s;
    s.Host = r.shortString<30>(HostAt);
    s.IP = r.shortString<30>(IPAt);
    s.User = r.shortString<30>(UserAt);
    s.Mac = r.shortString<30>(MacAt);
    s.OS = r.shortString<255>(OSAt);
    s.MemTotal = r.get<quint32>(MemTotalAt);
    s.MemFree = r.get<quint32>(MemFreeAt);
    // Disk and Free are two separate runs of four 8-byte slots; e.g. i = 2 reads Disk from DiskAt
    // + 16 and Free from FreeAt + 16.
    for (int i = 0; i < 4; ++i) {
        s.Disk[size_t(i)] = r.get<qint64>(DiskAt + 8 * i);
        s.Free[size_t(i)] = r.get<qint64>(FreeAt + 8 * i);
    }
    return s;
}

QByteArray TSysInfoData::encode() const {
    WireWriter w(RecordSize);
    w.put(HostAt, Host);
    w.put(IPAt, IP);
    w.put(UserAt, User);
    w.put(MacAt, Mac);
    w.put(OSAt, OS);
    w.put(MemTotalAt, MemTotal);
    w.put(MemFreeAt, MemFree);
    for (int i = 0; i < 4; ++i) {
        w.put(DiskAt + 8 * i, Disk[size_t(i)]);
        w.put(FreeAt + 8 * i, Free[size_t(i)]);
    }
    return w.take();
}

// NewPass and NewPass2 are separate fields read as sent; nothing here compares them.
TPassInfo TPassInfo::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TPassInfo p;
    p.User = r.shortString<30>(UserAt);
    p.Pass = r.shortString<30>(PassAt);
    p.NewPass = r.shortString<30>(NewPassAt);
    p.NewPass2 = r.shortString<30>(NewPass2At);
    return p;
}

QByteArray TPassInfo::encode() const {
    WireWriter w(RecordSize);
    w.put(UserAt, User);
    w.put(PassAt, Pass);
    w.put(NewPassAt, NewPass);
    w.put(NewPass2At, NewPass2);
    return w.take();
}

TAdminInfo TAdminInfo::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TAdminInfo a;
    a.User = r.shortString<20>(UserAt);
    a.Pass = r.shortString<20>(PassAt);
    a.Key = r.shortString<20>(KeyAt);
    a.Tag = r.get<qint32>(TagAt);
    return a;
}

QByteArray TAdminInfo::encode() const {
    WireWriter w(RecordSize);
    w.put(UserAt, User);
    w.put(PassAt, Pass);
    w.put(KeyAt, Key);
    w.put(TagAt, Tag);
    return w.take();
}

TBannerRecord TBannerRecord::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TBannerRecord b;
    b.Active = r.get<bool>(ActiveAt);
    b.Name = r.shortString<255>(NameAt);
    b.Size = r.get<quint32>(SizeAt);
    b.Sum = r.get<quint32>(SumAt);
    b.Interval = r.get<quint32>(IntervalAt);
    b.Port = r.get<qint32>(PortAt);
    return b;
}

QByteArray TBannerRecord::encode() const {
    WireWriter w(RecordSize);
    w.put(ActiveAt, Active);
    w.put(NameAt, Name);
    w.put(SizeAt, Size);
    w.put(SumAt, Sum);
    w.put(IntervalAt, Interval);
    w.put(PortAt, Port);
    return w.take();
}

TDllInfo TDllInfo::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TDllInfo d;
    d.Name = r.shortString<30>(NameAt);
    d.Pass = r.shortString<30>(PassAt);
    d.IP = r.shortString<30>(IPAt);
    d.Port = r.get<qint32>(PortAt);
    return d;
}

QByteArray TDllInfo::encode() const {
    WireWriter w(RecordSize);
    w.put(NameAt, Name);
    w.put(PassAt, Pass);
    w.put(IPAt, IP);
    w.put(PortAt, Port);
    return w.take();
}

THandleList THandleList::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    THandleList h;
    // A negative or oversized count from a peer is clamped into 0..MaxHandles, so a count of -5
    // reads no handles and the loop reads at most MaxHandles slots.
    const int count = std::clamp(r.get<qint32>(CountAt), 0, MaxHandles);
    h.Handles.reserve(count);
    for (int i = 0; i < count; ++i)
        h.Handles.append(r.get<quint32>(HandlesAt + 4 * i));
    return h;
}

QByteArray THandleList::encode() const {
    WireWriter w(RecordSize);
    // Handles beyond MaxHandles are dropped and the count written is the number actually stored,
    // so decode reads back exactly those.
    const int count = int(std::min<qsizetype>(Handles.size(), MaxHandles));
    w.put(CountAt, qint32(count));
    for (int i = 0; i < count; ++i)
        w.put(HandlesAt + 4 * i, Handles[i]);
    return w.take();
}

TAppRun TAppRun::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TAppRun a;
    // Each text is a zero-padded ANSI area of TextSize bytes rather than a ShortString, converted
    // with platform::fromAnsi.
    a.szApp = platform::fromAnsi(r.zeroPadded(AppAt, TextSize));
    a.szParam = platform::fromAnsi(r.zeroPadded(ParamAt, TextSize));
    return a;
}

QByteArray TAppRun::encode() const {
    WireWriter w(RecordSize);
    w.putBytes(AppAt, ansiArea(szApp, TextSize));
    w.putBytes(ParamAt, ansiArea(szParam, TextSize));
    return w.take();
}

TCafeItem TCafeItem::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TCafeItem c;
    c.Name = r.shortString<50>(NameAt);
    c.Barcode = r.shortString<100>(BarcodeAt);
    c.Price = r.get<double>(PriceAt);
    c.Qty = r.get<qint32>(QtyAt);
    c.Minimum = r.get<double>(MinimumAt);
    return c;
}

QByteArray TCafeItem::encode() const {
    WireWriter w(RecordSize);
    w.put(NameAt, Name);
    w.put(BarcodeAt, Barcode);
    w.put(PriceAt, Price);
    w.put(QtyAt, Qty);
    w.put(MinimumAt, Minimum);
    return w.take();
}

TDirs TDirs::fromLetters(const QString& letters) {
    TDirs d;
    size_t n = 0;
    // Keeps upper-cased letters C to Z in order of first appearance, skips repeats and any other
    // character, and stops filling once Drives is full; e.g. "cdCa1e" gives C, D, E.
    for (const QChar c : letters.toUpper()) {
        const char letter = char(c.unicode());
        const bool drive = c.unicode() >= u'C' && c.unicode() <= u'Z';
        if (drive && n < d.Drives.size() &&
            std::find(d.Drives.begin(), d.Drives.begin() + n, letter) == d.Drives.begin() + n)
            d.Drives[n++] = letter;
    }
    return d;
}

QString TDirs::letters() const {
    QString s;
    // Only slots holding C to Z are listed, so any other byte in a decoded record is ignored.
    for (const char c : Drives)
        if (c >= 'C' && c <= 'Z')
            s.append(QLatin1Char(c));
    return s;
}

TDirs TDirs::decode(QByteArrayView bytes) {
    TDirs d;
    // The drive slots travel as raw bytes with no header: the whole record is the Drives array.
    d.Drives = WireReader(bytes).bytes<RecordSize>(0);
    return d;
}

QByteArray TDirs::encode() const {
    return QByteArray(Drives.data(), RecordSize);
}

TTransferOffer TTransferOffer::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TTransferOffer o;
    o.Port = r.get<qint32>(PortAt);
    o.Value = r.get<qint32>(ValueAt);
    return o;
}

QByteArray TTransferOffer::encode() const {
    WireWriter w(RecordSize);
    w.put(PortAt, Port);
    w.put(ValueAt, Value);
    return w.take();
}

TClientOptions TClientOptions::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TClientOptions o;
    // WarnFlags is a 64-bit field read whole; the meaning of its bits is not decoded here.
    o.WarnFlags = r.get<qint64>(WarnFlagsAt);
    o.NoCafe = r.get<bool>(NoCafeAt);
    o.NoHide = r.get<bool>(NoHideAt);
    o.NoLogout = r.get<bool>(NoLogoutAt);
    o.NoStartTime = r.get<bool>(NoStartTimeAt);
    o.NoRemainTime = r.get<bool>(NoRemainTimeAt);
    o.NoUsedTime = r.get<bool>(NoUsedTimeAt);
    o.NoCost = r.get<bool>(NoCostAt);
    o.NoRequest = r.get<bool>(NoRequestAt);
    o.USBPricing = r.get<bool>(USBPricingAt);
    // The last unit belongs to the terminator, whether or not a peer wrote one.
    o.Speak = platform::fromUtf16Le(r.slice(SpeakAt, (SpeakUnits - 1) * 2));
    return o;
}

QByteArray TClientOptions::encode() const {
    WireWriter w(RecordSize);
    w.put(WarnFlagsAt, WarnFlags);
    w.put(NoCafeAt, NoCafe);
    w.put(NoHideAt, NoHide);
    w.put(NoLogoutAt, NoLogout);
    w.put(NoStartTimeAt, NoStartTime);
    w.put(NoRemainTimeAt, NoRemainTime);
    w.put(NoUsedTimeAt, NoUsedTime);
    w.put(NoCostAt, NoCost);
    w.put(NoRequestAt, NoRequest);
    w.put(USBPricingAt, USBPricing);
    // The area is SpeakUnits UTF-16 units wide, and platform::toUtf16Le is given that width to fit
    // the text into it.
    w.putBytes(SpeakAt, platform::toUtf16Le(Speak, SpeakUnits));
    return w.take();
}

TCurrencyInfo TCurrencyInfo::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TCurrencyInfo c;
    // As with Speak, the last of the SymbolUnits units is left out of the read as the terminator;
    // e.g. a SymbolUnits of 4 reads 6 bytes.
    c.Symbol = platform::fromUtf16Le(r.slice(SymbolAt, (SymbolUnits - 1) * 2));
    c.Format = r.get<quint8>(FormatAt);
    // Each separator is a single UTF-16 unit, stored as a 16-bit value and turned back into a
    // QChar.
    c.Thousands = QChar(r.get<quint16>(ThousandsAt));
    c.Decimal = QChar(r.get<quint16>(DecimalAt));
    return c;
}

QByteArray TCurrencyInfo::encode() const {
    WireWriter w(RecordSize);
    w.putBytes(SymbolAt, platform::toUtf16Le(Symbol, SymbolUnits));
    w.put(FormatAt, Format);
    w.put(ThousandsAt, quint16(Thousands.unicode()));
    w.put(DecimalAt, quint16(Decimal.unicode()));
    return w.take();
}

TPingReport TPingReport::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TPingReport p;
    // The foreground window report is a whole TRunningApp record nested at AppAt; decode and
    // encode reuse its own layout, so any change to TRunningApp carries through here.
    p.App = TRunningApp::decode(r.slice(AppAt, TRunningApp::RecordSize));
    p.OS = r.shortString<255>(OSAt);
    p.AdminUser = r.shortString<50>(AdminUserAt);
    p.AdminPass = r.shortString<50>(AdminPassAt);
    p.Style = r.shortString<47>(StyleAt);
    return p;
}

QByteArray TPingReport::encode() const {
    WireWriter w(RecordSize);
    w.putBytes(AppAt, App.encode());
    w.put(OSAt, OS);
    w.put(AdminUserAt, AdminUser);
    w.put(AdminPassAt, AdminPass);
    w.put(StyleAt, Style);
    return w.take();
}

TTransferRequest TTransferRequest::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TTransferRequest t;
    t.Key = r.shortString<30>(KeyAt);
    t.Kind = r.get<quint8>(KindAt);
    // Data is kept as CafeRecordSize raw bytes and copied through unchanged; nothing here decodes
    // it.
    t.Data = r.bytes<CafeRecordSize>(DataAt);
    return t;
}

QByteArray TTransferRequest::encode() const {
    WireWriter w(RecordSize);
    w.put(KeyAt, Key);
    w.put(KindAt, Kind);
    w.putBytes(DataAt, QByteArrayView(Data.data(), CafeRecordSize));
    return w.take();
}

TFileOffer TFileOffer::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TFileOffer f;
    f.Port = r.get<qint32>(PortAt);
    f.Run = r.get<bool>(RunAt);
    f.FileName = r.shortString<255>(FileNameAt);
    return f;
}

QByteArray TFileOffer::encode() const {
    WireWriter w(RecordSize);
    w.put(PortAt, Port);
    w.put(RunAt, Run);
    w.put(FileNameAt, FileName);
    return w.take();
}

} // namespace lanora::net
