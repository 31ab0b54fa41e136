#include "net/client_data.h"

#include "platform/zlib.h"

#include <algorithm>

namespace lanora::net {

TClientData TClientData::decode(QByteArrayView raw) {
    const WireReader r(raw);
    TClientData d;
    d.Key = r.shortString<10>(KeyAt);
    d.Command = r.get<TCafeCommand>(CommandAt);
    TAddInfo& i = d.Info;
    i.Protocol = r.get<quint32>(TAddInfo::ProtocolAt);
    i.Reserved = r.bytes<TAddInfo::ReservedSize>(TAddInfo::ReservedAt);
    i.Mac = r.shortString<17>(TAddInfo::MacAt);
    i.Host = r.shortString<30>(TAddInfo::HostAt);
    i.User = r.shortString<30>(TAddInfo::UserAt);
    i.Password = r.shortString<30>(TAddInfo::PasswordAt);
    i.WinUser = r.shortString<30>(TAddInfo::WinUserAt);
    i.Status = r.get<TClientState>(TAddInfo::StatusAt);
    i.StartTime = r.get<double>(TAddInfo::StartTimeAt);
    i.RemainTime = r.get<qint32>(TAddInfo::RemainTimeAt);
    i.AccountType = r.get<TAccountType>(TAddInfo::AccountTypeAt);
    i.UsedTime = r.get<qint32>(TAddInfo::UsedTimeAt);
    i.SendMode = r.get<TSendMode>(TAddInfo::SendModeAt);
    i.Version = r.shortString<10>(TAddInfo::VersionAt);
    i.ResInt1 = r.get<qint32>(TAddInfo::ResInt1At);
    i.ResInt2 = r.get<qint32>(TAddInfo::ResInt2At);
    i.ExpireDate = r.get<double>(TAddInfo::ExpireDateAt);
    i.Cost = r.get<double>(TAddInfo::CostAt);
    i.ResStr = r.shortString<30>(TAddInfo::ResStrAt);
    i.Data = r.bytes<CafeRecordSize>(TAddInfo::DataAt);
    return d;
}

QByteArray TClientData::encode() const {
    WireWriter w(RecordSize);
    w.put(KeyAt, Key);
    w.put(CommandAt, Command);
    const TAddInfo& i = Info;
    w.put(TAddInfo::ProtocolAt, i.Protocol);
    w.putBytes(TAddInfo::ReservedAt, QByteArrayView(i.Reserved.data(), TAddInfo::ReservedSize));
    w.put(TAddInfo::MacAt, i.Mac);
    w.put(TAddInfo::HostAt, i.Host);
    w.put(TAddInfo::UserAt, i.User);
    w.put(TAddInfo::PasswordAt, i.Password);
    w.put(TAddInfo::WinUserAt, i.WinUser);
    w.put(TAddInfo::StatusAt, i.Status);
    w.put(TAddInfo::StartTimeAt, i.StartTime);
    w.put(TAddInfo::RemainTimeAt, i.RemainTime);
    w.put(TAddInfo::AccountTypeAt, i.AccountType);
    w.put(TAddInfo::UsedTimeAt, i.UsedTime);
    w.put(TAddInfo::SendModeAt, i.SendMode);
    w.put(TAddInfo::VersionAt, i.Version);
    w.put(TAddInfo::ResInt1At, i.ResInt1);
    w.put(TAddInfo::ResInt2At, i.ResInt2);
    w.put(TAddInfo::ExpireDateAt, i.ExpireDate);
    w.put(TAddInfo::CostAt, i.Cost);
    w.put(TAddInfo::ResStrAt, i.ResStr);
    w.putBytes(TAddInfo::DataAt, QByteArrayView(i.Data.data(), CafeRecordSize));
    return w.take();
}

namespace {

struct ShortStringField {
    int offset;
    int declared;
};

constexpr std::array<ShortStringField, 8> receivedStrings = {{
    {TClientData::KeyAt, TCafeKey::Capacity},
    {TAddInfo::MacAt, TMacAdStr::Capacity},
    {TAddInfo::HostAt, THostName::Capacity},
    {TAddInfo::UserAt, THostName::Capacity},
    {TAddInfo::PasswordAt, THostName::Capacity},
    {TAddInfo::WinUserAt, THostName::Capacity},
    {TAddInfo::VersionAt, TCafeKey::Capacity},
    {TAddInfo::ResStrAt, THostName::Capacity},
}};

} // namespace

void SafeData(QByteArray& raw) {
    if (raw.size() != TClientData::RecordSize)
        return;
    char* bytes = raw.data();
    for (const ShortStringField& f : receivedStrings) {
        const int length = std::min<int>(uchar(bytes[f.offset]), f.declared);
        const char* chars = bytes + f.offset + 1;
        const char* zero = std::find(chars, chars + length, '\0');
        bytes[f.offset] = char(zero - chars);
    }
}

std::optional<TClientData> readDatagram(const QByteArray& datagram) {
    QByteArray raw = datagram;
    if (raw.size() != TClientData::RecordSize) {
        std::optional<QByteArray> inflated = platform::zInflate(raw, TClientData::RecordSize);
        if (!inflated || inflated->size() != TClientData::RecordSize)
            return std::nullopt;
        raw = std::move(*inflated);
    }
    SafeData(raw);
    return TClientData::decode(raw);
}

void setCommonFields(TClientData& record, const TCafeKey& key, const TMacAdStr& serverMac) {
    record.Key = key;
    record.Info.Mac = serverMac;
    record.Info.Version =
        TCafeKey::fromBytes(QByteArrayView(ServerVersion.data(), ServerVersion.size()));
    record.Info.Protocol = ProtocolMark;
    record.Info.Reserved.fill('\0');
}

} // namespace lanora::net
