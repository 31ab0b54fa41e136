#include "net/capture_replies.h"

#include <QtEndian>

#include <algorithm>

namespace lanora::net {

namespace {

// Zero-terminated UTF-16 text in a fixed area.
QString wideText(const WireReader& r, qsizetype offset, qsizetype size) {
    const QByteArrayView area = r.slice(offset, size);
    QString text;
    for (qsizetype i = 0; i + 1 < area.size(); i += 2) {
        const char16_t unit = qFromLittleEndian<quint16>(area.data() + i);
        if (unit == 0)
            break;
        text.append(QChar(unit));
    }
    return text;
}

void putWideText(WireWriter& w, qsizetype offset, qsizetype size, const QString& text) {
    // One unit is kept for the terminating zero.
    const QString kept = text.left(size / 2 - 1);
    QByteArray bytes(kept.size() * 2, '\0');
    qToLittleEndian<quint16>(kept.utf16(), kept.size(), bytes.data());
    w.putBytes(offset, bytes);
}

QByteArray area(const WireReader& r, qsizetype offset, qsizetype size) {
    return r.slice(offset, size).toByteArray();
}

// Records of `size` bytes from the start of `data`; `partialLast` also takes a short last one.
QList<TAppListItem> appItems(QByteArrayView data, bool wide, bool partialLast) {
    const qsizetype size = wide ? TAppListItem::WideSize : TAppListItem::NarrowSize;
    const qsizetype count = partialLast ? (data.size() + size - 1) / size : data.size() / size;
    QList<TAppListItem> items;
    items.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        items.append(TAppListItem::decode(
            data.sliced(i * size, std::min(size, data.size() - i * size)), wide));
    return items;
}

// Entries of a counted list starting at `offset`, as many as the count says and the data holds.
QList<TSocketEntry> socketEntries(const WireReader& r, QByteArrayView data, qsizetype& offset) {
    const qint32 count = r.get<qint32>(offset);
    offset += 4;
    const qsizetype present =
        std::max<qsizetype>(0, (data.size() - offset) / TSocketEntry::RecordSize);
    const qsizetype n = std::clamp<qsizetype>(count, 0, present);
    QList<TSocketEntry> entries;
    entries.reserve(n);
    for (qsizetype i = 0; i < n; ++i, offset += TSocketEntry::RecordSize)
        entries.append(TSocketEntry::decode(r.slice(offset, TSocketEntry::RecordSize)));
    return entries;
}

} // namespace

TAppListItem TAppListItem::decode(QByteArrayView bytes, bool wide) {
    const WireReader r(bytes);
    TAppListItem item;
    item.Handle = r.get<quint32>(HandleAt);
    if (wide) {
        item.Path = wideText(r, WidePathAt, WideTextBytes);
        item.Title = wideText(r, WideTitleAt, WideTextBytes);
        item.Icon = area(r, WideIconAt, WideIconBytes);
    } else {
        item.Path = r.shortString<255>(NarrowPathAt).text();
        item.Title = r.shortString<255>(NarrowTitleAt).text();
        item.Icon = area(r, NarrowIconAt, NarrowIconBytes);
    }
    return item;
}

QByteArray TAppListItem::encode(bool wide) const {
    WireWriter w(wide ? WideSize : NarrowSize);
    w.put(HandleAt, Handle);
    if (wide) {
        putWideText(w, WidePathAt, WideTextBytes, Path);
        putWideText(w, WideTitleAt, WideTextBytes, Title);
        w.putBytes(WideIconAt,
                   QByteArrayView(Icon).first(std::min<qsizetype>(Icon.size(), WideIconBytes)));
    } else {
        w.put(NarrowPathAt, ShortString<255>::fromText(Path));
        w.put(NarrowTitleAt, ShortString<255>::fromText(Title));
        w.putBytes(NarrowIconAt,
                   QByteArrayView(Icon).first(std::min<qsizetype>(Icon.size(), NarrowIconBytes)));
    }
    return w.take();
}

bool wideAppListLayout(const QString& version) {
    return version >= QLatin1String("4.0");
}

QList<TAppListItem> decodeAppList(QByteArrayView data, bool wide) {
    return appItems(data, wide, false);
}

QList<TAppListItem> decodeSoftwareList(QByteArrayView data, bool wide) {
    return appItems(data, wide, true);
}

QByteArray encodeAppList(const QList<TAppListItem>& items, bool wide) {
    QByteArray out;
    for (const TAppListItem& item : items)
        out += item.encode(wide);
    return out;
}

TSocketEntry TSocketEntry::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TSocketEntry e;
    e.LocalAddr = r.shortString<15>(LocalAddrAt);
    e.RemoteAddr = r.shortString<15>(RemoteAddrAt);
    e.Status = r.shortString<15>(StatusAt);
    e.LocalPort = r.get<qint32>(LocalPortAt);
    e.RemotePort = r.get<qint32>(RemotePortAt);
    return e;
}

QByteArray TSocketEntry::encode() const {
    WireWriter w(RecordSize);
    w.put(LocalAddrAt, LocalAddr);
    w.put(RemoteAddrAt, RemoteAddr);
    w.put(StatusAt, Status);
    w.put(LocalPortAt, LocalPort);
    w.put(RemotePortAt, RemotePort);
    return w.take();
}

TPortInfo TPortInfo::decode(QByteArrayView data) {
    const WireReader r(data);
    TPortInfo info;
    qsizetype offset = 0;
    info.Tcp = socketEntries(r, data, offset);
    info.Udp = socketEntries(r, data, offset);
    return info;
}

QByteArray TPortInfo::encode() const {
    QByteArray out;
    for (const QList<TSocketEntry>* list : {&Tcp, &Udp}) {
        WireWriter count(4);
        count.put(0, qint32(list->size()));
        out += count.take();
        for (const TSocketEntry& e : *list)
            out += e.encode();
    }
    return out;
}

TVisitedList TVisitedList::decode(QByteArrayView data) {
    const WireReader r(data);
    TVisitedList list;
    list.Count = r.get<qint32>(0);
    for (qsizetype at = 4; at < data.size(); at += EntrySize) {
        // A short last entry holds only the characters that arrived.
        const QByteArrayView chars = r.slice(at + 1, EntrySize - 1);
        const qsizetype length = std::min<qsizetype>(r.get<quint8>(at), chars.size());
        list.Urls.append(ShortString<255>::fromBytes(chars.first(length)).text());
    }
    return list;
}

QByteArray TVisitedList::encode() const {
    WireWriter w(4 + Urls.size() * EntrySize);
    w.put(0, Count);
    for (qsizetype i = 0; i < Urls.size(); ++i)
        w.put(4 + i * EntrySize, ShortString<255>::fromText(Urls[i]));
    return w.take();
}

} // namespace lanora::net
