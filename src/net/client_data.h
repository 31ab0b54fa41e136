#pragma once

#include "net/client_state.h"
#include "net/commands.h"
#include "net/enums.h"
#include "net/wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1String>

#include <array>
#include <optional>

namespace lanora::net {

using TCafeKey = ShortString<10>;
using THostName = ShortString<30>;
using TMacAdStr = ShortString<17>;
using TIp = ShortString<15>;

// The payload area of a datagram.
inline constexpr int CafeRecordSize = 1025;
using TCafeRecord = std::array<char, CafeRecordSize>;

// The protocol mark the server writes into every record it sends.
inline constexpr quint32 ProtocolMark = 1946;
// The version text the server writes into every record it sends.
inline constexpr QLatin1String ServerVersion("4.1.16");

// The fields and payload of a datagram. Offsets are inside the datagram, where the field
// block starts at byte 12.
struct TAddInfo {
    static constexpr int RecordSize = 1325;

    static constexpr int ProtocolAt = 12;
    static constexpr int ReservedAt = 16;
    static constexpr int ReservedSize = 66;
    static constexpr int MacAt = 82;
    static constexpr int HostAt = 100;
    static constexpr int UserAt = 131;
    static constexpr int PasswordAt = 162;
    static constexpr int WinUserAt = 193;
    static constexpr int StatusAt = 224;
    static constexpr int StartTimeAt = 228;
    static constexpr int RemainTimeAt = 236;
    static constexpr int AccountTypeAt = 240;
    static constexpr int UsedTimeAt = 241;
    static constexpr int SendModeAt = 245;
    static constexpr int VersionAt = 246;
    static constexpr int ResInt1At = 257;
    static constexpr int ResInt2At = 261;
    static constexpr int ExpireDateAt = 265;
    static constexpr int CostAt = 273;
    static constexpr int ResStrAt = 281;
    static constexpr int DataAt = 312;

    quint32 Protocol = 0;
    std::array<char, ReservedSize> Reserved{};
    TMacAdStr Mac;
    THostName Host;
    THostName User;
    THostName Password;
    THostName WinUser;
    TClientState Status = TClientState::csRunning;
    double StartTime = 0;  // full date and time, days since 1899-12-30
    qint32 RemainTime = 0; // minutes, -1 for an unlimited session
    TAccountType AccountType = atNull;
    qint32 UsedTime = 0;
    TSendMode SendMode = smSelected;
    TCafeKey Version;
    qint32 ResInt1 = 0;
    qint32 ResInt2 = 0;
    double ExpireDate = 0;
    double Cost = 0;
    THostName ResStr;
    TCafeRecord Data{};
};

// The datagram: exactly 1337 bytes on the wire.
struct TClientData {
    static constexpr int RecordSize = 1337;
    static constexpr int KeyAt = 0;
    static constexpr int CommandAt = 11;
    static constexpr int InfoAt = 12;

    TCafeKey Key;
    TCafeCommand Command = cmLoginRequest;
    TAddInfo Info;

    // Reads a datagram of RecordSize bytes; missing bytes of a shorter buffer read as zero. Run
    // SafeData on the raw bytes first: decoding alone bounds every string but keeps zero bytes.
    static TClientData decode(QByteArrayView raw);
    QByteArray encode() const;
};

static_assert(TClientData::InfoAt + TAddInfo::RecordSize == TClientData::RecordSize);
static_assert(TAddInfo::DataAt + CafeRecordSize == TClientData::RecordSize);
static_assert(TAddInfo::ReservedAt + TAddInfo::ReservedSize == TAddInfo::MacAt);
static_assert(TAddInfo::MacAt + TMacAdStr::WireSize == TAddInfo::HostAt);
static_assert(TAddInfo::WinUserAt + THostName::WireSize == TAddInfo::StatusAt);
static_assert(TAddInfo::VersionAt + TCafeKey::WireSize == TAddInfo::ResInt1At);
static_assert(TAddInfo::ResStrAt + THostName::WireSize == TAddInfo::DataAt);

// Repairs the eight short strings of a received datagram in place: a length byte above the
// declared length counts as the declared length, and the text ends at its first zero byte.
// Every received datagram goes through it before anything reads it. Buffers that are not
// exactly one datagram long are left alone.
void SafeData(QByteArray& raw);

// The receive path's decoding of one datagram: inflated when it is not a datagram's size,
// dropped (nothing) when it still is not, repaired by SafeData, decoded.
std::optional<TClientData> readDatagram(const QByteArray& datagram);

// The fields the send path puts into every record the server sends, whatever the command:
// the key, the server's adapter address, the version text, the protocol mark and a zero
// reserved block. The host name of a single known target is the send path's to add.
void setCommonFields(TClientData& record, const TCafeKey& key, const TMacAdStr& serverMac);

} // namespace lanora::net
