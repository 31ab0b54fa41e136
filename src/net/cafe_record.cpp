#include "net/cafe_record.h"

#include "platform/ansi.h"

namespace lanora::net {

namespace {

bool putTerminated(TCafeRecord& data, const QByteArray& bytes) {
    if (bytes.size() > MaxDataText)
        return false;
    data.fill('\0');
    std::memcpy(data.data(), bytes.constData(), size_t(bytes.size()));
    return true;
}

QByteArrayView terminated(const TCafeRecord& data) {
    return WireReader(dataView(data)).zeroPadded(0, CafeRecordSize);
}

// Writes fixed-size values at the start of Data without touching the rest.
template <typename T> void putAt(TCafeRecord& data, int offset, T value) {
    WireWriter w(sizeof(T));
    w.put(0, value);
    const QByteArray bytes = w.take();
    std::memcpy(data.data() + offset, bytes.constData(), sizeof(T));
}

} // namespace

bool putDataText(TCafeRecord& data, const QString& text) {
    return putTerminated(data, platform::toAnsi(text));
}

bool putDataUtf8(TCafeRecord& data, const QString& text) {
    return putTerminated(data, text.toUtf8());
}

void putDataNumber(TCafeRecord& data, quint32 number) {
    const bool fits = putTerminated(data, QByteArray::number(number));
    Q_ASSERT(fits);
    Q_UNUSED(fits);
}

QString dataText(const TCafeRecord& data) {
    return platform::fromAnsi(terminated(data));
}

QString dataUtf8(const TCafeRecord& data) {
    return QString::fromUtf8(terminated(data));
}

void putDataInt(TCafeRecord& data, qint32 value) {
    putAt(data, 0, value);
}

qint32 dataInt(const TCafeRecord& data) {
    return WireReader(dataView(data)).get<qint32>(0);
}

void putSystemTime(TCafeRecord& data, const QDateTime& localTime) {
    const QDate d = localTime.date();
    const QTime t = localTime.time();
    const int values[8] = {d.year(), d.month(),  d.dayOfWeek() % 7, d.day(),
                           t.hour(), t.minute(), t.second(),        t.msec()};
    for (int i = 0; i < 8; ++i)
        putAt(data, 2 * i, quint16(values[i]));
}

QDateTime dataSystemTime(const TCafeRecord& data) {
    const WireReader r(dataView(data));
    const auto at = [&r](int i) { return int(r.get<quint16>(2 * i)); };
    const QDate date(at(0), at(1), at(3));
    const QTime time(at(4), at(5), at(6), at(7));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

void putOnlineCost(TCafeRecord& data, double cost) {
    putAt(data, 0, cost);
}

double onlineCost(const TCafeRecord& data) {
    return WireReader(dataView(data)).get<double>(0);
}

void putTraffic(TCafeRecord& data, const TrafficReport& traffic) {
    putAt(data, 0, traffic.Received);
    putAt(data, 4, traffic.Sent);
}

TrafficReport dataTraffic(const TCafeRecord& data) {
    const WireReader r(dataView(data));
    return {r.get<quint32>(0), r.get<quint32>(4)};
}

} // namespace lanora::net
