#pragma once

#include "net/client_data.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cstring>

// Reading and writing a datagram's payload area `Data`.
namespace lanora::net {

// Text in Data ends with a zero byte, so at most this many bytes of it fit.
inline constexpr int MaxDataText = CafeRecordSize - 1;

inline QByteArrayView dataView(const TCafeRecord& data) {
    return QByteArrayView(data.data(), CafeRecordSize);
}

// Puts a payload record at the start of Data and zeroes the rest, so that a record built from
// a received one carries nothing of the old payload.
template <typename Payload> void putPayload(TCafeRecord& data, const Payload& payload) {
    static_assert(Payload::RecordSize <= CafeRecordSize);
    const QByteArray bytes = payload.encode();
    data.fill('\0');
    std::memcpy(data.data(), bytes.constData(), size_t(bytes.size()));
}

template <typename Payload> Payload takePayload(const TCafeRecord& data) {
    return Payload::decode(dataView(data));
}

// Text as zero-terminated ANSI (or, for the directory request, UTF-8). Text whose bytes do not
// fit beside the terminator is refused: the functions return false and leave Data unchanged,
// so a message is never sent cut short.
[[nodiscard]] bool putDataText(TCafeRecord& data, const QString& text);
[[nodiscard]] bool putDataUtf8(TCafeRecord& data, const QString& text);
// A number as decimal text ("712"): port numbers, protection values.
void putDataNumber(TCafeRecord& data, quint32 number);

// Text up to the first zero byte (or the whole area when a peer sent none).
QString dataText(const TCafeRecord& data);
QString dataUtf8(const TCafeRecord& data);

// An Integer in bytes 0-3: minutes added, remaining minutes, volume.
void putDataInt(TCafeRecord& data, qint32 value);
qint32 dataInt(const TCafeRecord& data);

// The server's local time as eight 16-bit values in bytes 0-15: year, month, day of week
// (0 = Sunday), day, hour, minute, second, milliseconds.
void putSystemTime(TCafeRecord& data, const QDateTime& localTime);
QDateTime dataSystemTime(const TCafeRecord& data); // invalid when the values make no date

// The current cost of a session, sent in bytes 0-7 as a Real.
void putOnlineCost(TCafeRecord& data, double cost);
double onlineCost(const TCafeRecord& data);

// A client's traffic report: bytes received (0-3) and sent (4-7).
struct TrafficReport {
    quint32 Received = 0;
    quint32 Sent = 0;
};
void putTraffic(TCafeRecord& data, const TrafficReport& traffic);
TrafficReport dataTraffic(const TCafeRecord& data);

} // namespace lanora::net
