#pragma once

#include "net/client_data.h"
#include "net/wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QList>
#include <QString>

#include <array>

// The records carried in a datagram's payload area (or, for the transfer request, at the start
// of a TCP request). Each reads from a view of any length (missing bytes read as zero) and
// writes exactly RecordSize bytes. Offsets are from the start of the record.
namespace lanora::net {

// One application window at a client.
struct TRunningApp {
    static constexpr int RecordSize = 619;
    static constexpr int HandleAt = 0, TextAt = 4, MsgAt = 260, FileNameAt = 516, ClassNameAt = 567,
                         ShowMsgAt = 618;

    quint32 Handle = 0;
    ShortString<255> Text; // the window title, UTF-8
    ShortString<255> Msg;
    ShortString<50> FileName;
    ShortString<50> ClassName;
    bool ShowMsg = false;

    static TRunningApp decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TRunningApp::ShowMsgAt + 1 == TRunningApp::RecordSize);

// Hardware and system summary of a client PC.
struct TSysInfoData {
    static constexpr int RecordSize = 452;
    static constexpr int HostAt = 0, IPAt = 31, UserAt = 62, MacAt = 93, OSAt = 124,
                         MemTotalAt = 380, MemFreeAt = 384, DiskAt = 388, FreeAt = 420;

    ShortString<30> Host;
    ShortString<30> IP;
    ShortString<30> User;
    ShortString<30> Mac;
    ShortString<255> OS;
    quint32 MemTotal = 0;
    quint32 MemFree = 0;
    std::array<qint64, 4> Disk{}; // size of the first four fixed disks
    std::array<qint64, 4> Free{}; // free space of the same disks

    static TSysInfoData decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TSysInfoData::FreeAt + 4 * 8 == TSysInfoData::RecordSize);

// A member's request to change the password.
struct TPassInfo {
    static constexpr int RecordSize = 124;
    static constexpr int UserAt = 0, PassAt = 31, NewPassAt = 62, NewPass2At = 93;

    ShortString<30> User;
    ShortString<30> Pass;
    ShortString<30> NewPass;
    ShortString<30> NewPass2;

    static TPassInfo decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TPassInfo::NewPass2At + 31 == TPassInfo::RecordSize);

// The administrator account of the client program. Tag 0: User and Pass are the credentials
// the client is to use; Tag 1: Key is a new server/client key typed with those credentials.
struct TAdminInfo {
    static constexpr int RecordSize = 67;
    static constexpr int UserAt = 0, PassAt = 21, KeyAt = 42, TagAt = 63;

    ShortString<20> User;
    ShortString<20> Pass;
    ShortString<20> Key;
    qint32 Tag = 0;

    static TAdminInfo decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TAdminInfo::TagAt + 4 == TAdminInfo::RecordSize);

// A banner description; also the header of the TCP banner request.
struct TBannerRecord {
    static constexpr int RecordSize = 273;
    static constexpr int ActiveAt = 0, NameAt = 1, SizeAt = 257, SumAt = 261, IntervalAt = 265,
                         PortAt = 269;

    bool Active = false;
    ShortString<255> Name;
    quint32 Size = 0;
    quint32 Sum = 0;
    quint32 Interval = 0;
    qint32 Port = 0;

    static TBannerRecord decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TBannerRecord::PortAt + 4 == TBannerRecord::RecordSize);

// A remote-access plug-in at the client.
struct TDllInfo {
    static constexpr int RecordSize = 97;
    static constexpr int NameAt = 0, PassAt = 31, IPAt = 62, PortAt = 93;

    ShortString<30> Name;
    ShortString<30> Pass;
    ShortString<30> IP;
    qint32 Port = 0;

    static TDllInfo decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TDllInfo::PortAt + 4 == TDllInfo::RecordSize);

// Windows to close at a client: a count and up to 61 handles. Decoding takes the count as
// far as it is sane (0..61); encoding writes at most 61 handles.
struct THandleList {
    static constexpr int RecordSize = 248;
    static constexpr int MaxHandles = 61;
    static constexpr int CountAt = 0, HandlesAt = 4;

    QList<quint32> Handles;

    static THandleList decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(THandleList::HandlesAt + THandleList::MaxHandles * 4 == THandleList::RecordSize);

// A program to start at the client: two fixed areas of zero-padded ANSI text, no length byte.
// Text longer than an area keeps its first 255 bytes.
struct TAppRun {
    static constexpr int RecordSize = 510;
    static constexpr int TextSize = 255;
    static constexpr int AppAt = 0, ParamAt = 255;

    QString szApp;
    QString szParam;

    static TAppRun decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TAppRun::ParamAt + TAppRun::TextSize == TAppRun::RecordSize);

// A cafeteria item; the login of a custom-price-list session carries one.
struct TCafeItem {
    static constexpr int RecordSize = 172;
    static constexpr int NameAt = 0, BarcodeAt = 51, PriceAt = 152, QtyAt = 160, MinimumAt = 164;

    ShortString<50> Name;
    ShortString<100> Barcode;
    double Price = 0;
    qint32 Qty = 0;
    double Minimum = 0;

    static TCafeItem decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TCafeItem::MinimumAt + 8 == TCafeItem::RecordSize);

// Drives for the disk protection: one byte each, zero or an upper-case letter C to Z.
struct TDirs {
    static constexpr int RecordSize = 24;

    std::array<char, RecordSize> Drives{};

    // Keeps the letters C to Z of the text (either case) in their order, each once.
    static TDirs fromLetters(const QString& letters);
    QString letters() const;

    static TDirs decode(QByteArrayView bytes);
    QByteArray encode() const;
};

// A capture offer (Value 1: ready, listening on Port); with Port 0 and Value = the wanted
// TThreadMode it opens a TCP download.
struct TTransferOffer {
    static constexpr int RecordSize = 9;
    static constexpr int PortAt = 0, ReservedAt = 4, ValueAt = 5;

    qint32 Port = 0;
    qint32 Value = 0;

    static TTransferOffer decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TTransferOffer::ValueAt + 4 == TTransferOffer::RecordSize);

// The server's options for the client program's screen; every byte not named here is zero.
struct TClientOptions {
    static constexpr int RecordSize = 987;
    static constexpr int WarnFlagsAt = 0, NoCafeAt = 144, NoHideAt = 145, NoLogoutAt = 146,
                         NoStartTimeAt = 147, NoRemainTimeAt = 148, NoUsedTimeAt = 149,
                         NoCostAt = 150, NoRequestAt = 151, USBPricingAt = 153, SpeakAt = 264;
    static constexpr int SpeakUnits = 241; // 240 characters and the terminating zero

    static constexpr qint64 WarnUser = 1, WarnUserOnLogin = 2, WarnUserOnLogout = 4;

    qint64 WarnFlags = 0;
    bool NoCafe = false;
    bool NoHide = false;
    bool NoLogout = false;
    bool NoStartTime = false;
    bool NoRemainTime = false;
    bool NoUsedTime = false;
    bool NoCost = false;
    bool NoRequest = false;
    bool USBPricing = false;
    QString Speak; // longer text keeps its first 240 characters

    static TClientOptions decode(QByteArrayView bytes);
    QByteArray encode() const;

    friend bool operator==(const TClientOptions&, const TClientOptions&) = default;
};
static_assert(TClientOptions::SpeakAt + TClientOptions::SpeakUnits * 2 <=
              TClientOptions::RecordSize);

// The currency settings the client shows amounts with.
struct TCurrencyInfo {
    static constexpr int RecordSize = 27;
    static constexpr int SymbolAt = 0, FormatAt = 22, ThousandsAt = 23, DecimalAt = 25;
    static constexpr int SymbolUnits = 11; // 10 characters and the terminating zero

    QString Symbol;    // longer text keeps its first 10 characters
    quint8 Format = 0; // 0..3: symbol before or after the amount, without or with a space
    QChar Thousands;
    QChar Decimal;

    static TCurrencyInfo decode(QByteArrayView bytes);
    QByteArray encode() const;

    friend bool operator==(const TCurrencyInfo&, const TCurrencyInfo&) = default;
};
static_assert(TCurrencyInfo::DecimalAt + 2 == TCurrencyInfo::RecordSize);

// The ping report of a client of version "1.2" or later; older clients send only the App.
struct TPingReport {
    static constexpr int RecordSize = CafeRecordSize;
    static constexpr int AppAt = 0, OSAt = 619, AdminUserAt = 875, AdminPassAt = 926, StyleAt = 977;

    TRunningApp App; // the foreground window
    ShortString<255> OS;
    ShortString<50> AdminUser;
    ShortString<50> AdminPass;
    ShortString<47> Style; // the client's current skin name

    static TPingReport decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TPingReport::AppAt + TRunningApp::RecordSize == TPingReport::OSAt);
static_assert(TPingReport::OSAt + 256 == TPingReport::AdminUserAt);
static_assert(TPingReport::AdminUserAt + 51 == TPingReport::AdminPassAt);
static_assert(TPingReport::AdminPassAt + 51 == TPingReport::StyleAt);
static_assert(TPingReport::StyleAt + 48 == TPingReport::RecordSize);

// The header that starts every TCP request.
struct TTransferRequest {
    static constexpr int RecordSize = 1057;
    static constexpr int KeyAt = 0, KindAt = 31, DataAt = 32;

    ShortString<30> Key;
    quint8 Kind = 0;
    TCafeRecord Data{};

    static TTransferRequest decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TTransferRequest::DataAt + CafeRecordSize == TTransferRequest::RecordSize);

// A file the client is to fetch from the server (by its short path name).
struct TFileOffer {
    static constexpr int RecordSize = 265;
    static constexpr int PortAt = 0, RunAt = 4, ReservedAt = 5, FileNameAt = 9;

    qint32 Port = 0;
    bool Run = false; // start the file after receipt
    ShortString<255> FileName;

    static TFileOffer decode(QByteArrayView bytes);
    QByteArray encode() const;
};
static_assert(TFileOffer::FileNameAt + 256 == TFileOffer::RecordSize);

} // namespace lanora::net
