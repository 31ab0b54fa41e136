/*
 * Converts a TRestrictionRecord to and from its wire layout through WireWriter and WireReader. The
 * three flag tables are copied byte for byte, and the drive masks and switches sit at fixed
 * offsets. Application names follow the fixed part in 31-byte slots, and only when AppRestrictions
 * is set. Decoding trusts the stored count only as far as whole slots are present.
 */
#include "net/restriction_record.h"

#include <algorithm>

namespace lanora::net {

namespace {

template <std::size_t N>
void putFlags(WireWriter& w, qsizetype at, const std::array<quint8, N>& flags) {
    // The flags go out as raw bytes, so a value other than 0 or 1 is written unchanged.
    w.putBytes(at, QByteArrayView(reinterpret_cast<const char*>(flags.data()), qsizetype(N)));
}

template <std::size_t N>
void getFlags(const WireReader& r, qsizetype at, std::array<quint8, N>& flags) {
    const auto raw = r.bytes<N>(at);
    // Converting each char to quint8 keeps bytes above 127 at their value instead of turning them
    // negative.
    std::transform(raw.begin(), raw.end(), flags.begin(), [](char c) { return quint8(c); });
}

} // namespace

QByteArray TRestrictionRecord::encode() const {
    // With AppRestrictions off neither names nor a count are written: the count field holds 0 even
    // when Apps has entries.
    const qsizetype names = AppRestrictions ? Apps.size() : 0;
    WireWriter w(RecordSize + names * AppNameSize);
    putFlags(w, ExplorerAt, InternetExplorer);
    putFlags(w, ControlPanelAt, ControlPanel);
    putFlags(w, GeneralAt, General);
    w.put(HiddenDrivesAt, HiddenDrives);
    w.put(PreventedDrivesAt, PreventedDrives);
    w.put(RebootAt, Reboot);
    w.put(AppRestrictAt, AppRestrictions);
    w.put(AppCountAt, qint32(names));
    // Name i starts at 179 + 31 * i; the second name starts at 210.
    for (qsizetype i = 0; i < names; ++i)
        w.put(RecordSize + i * AppNameSize, Apps[i]);
    return w.take();
}

TRestrictionRecord TRestrictionRecord::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TRestrictionRecord rec;
    getFlags(r, ExplorerAt, rec.InternetExplorer);
    getFlags(r, ControlPanelAt, rec.ControlPanel);
    getFlags(r, GeneralAt, rec.General);
    rec.HiddenDrives = r.get<quint64>(HiddenDrivesAt);
    rec.PreventedDrives = r.get<quint64>(PreventedDrivesAt);
    rec.Reboot = r.get<bool>(RebootAt);
    rec.AppRestrictions = r.get<bool>(AppRestrictAt);
    // A negative stored count is treated as 0.
    const qsizetype claimed = std::max<qint32>(r.get<qint32>(AppCountAt), 0);
    // Example: 250 bytes leave (250 - 179) / 31 = 2 whole slots. A claimed count of 5 then reads 2
    // names, and a claim of 1 reads 1.
    const qsizetype present = std::max<qsizetype>(bytes.size() - RecordSize, 0) / AppNameSize;
    const qsizetype count = std::min(claimed, present);
    rec.Apps.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        rec.Apps.append(r.shortString<30>(RecordSize + i * AppNameSize));
    return rec;
}

QString appNameKey(const QString& name) {
    return name.trimmed().toLower();
}

} // namespace lanora::net
