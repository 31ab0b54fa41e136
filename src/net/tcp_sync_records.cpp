/*
 * Lays out the synchronisation records byte by byte. SyncOpts::block builds the options block,
 * SyncDir's accessors read or patch single fields of a raw entry, and TSyncDir::encode and decode
 * convert a whole entry. Every field goes through WireWriter or WireReader as little-endian at a
 * fixed offset, so an unwritten field stays zero and short input decodes as zeros. The private
 * offsets continue SyncDir's public ones, and static_asserts tie the two sets together.
 */
#include "net/tcp_sync_records.h"

#include "net/wire.h"
#include "platform/ansi.h"

namespace lanora::net {

QByteArray SyncOpts::block() {
    WireWriter w(RecordSize);
    // Only the version mark is written; WireWriter has already zero-filled every other byte.
    w.put<qint32>(VersionAt, SyncVersionMark);
    return w.take();
}

QString SyncDir::localDir(QByteArrayView entry) {
    // The path area is LocalDirUnits UTF-16 units, which makes 2050 bytes.
    return platform::fromUtf16Le(WireReader(entry).slice(LocalDirAt, LocalDirUnits * 2));
}

TSyncType SyncDir::type(QByteArrayView entry) {
    return WireReader(entry).get<TSyncType>(TypeAt);
}

bool SyncDir::isFolder(QByteArrayView entry) {
    return WireReader(entry).get<bool>(IsFolderAt);
}

bool SyncDir::current(QByteArrayView entry) {
    return entry.size() >= RecordSize &&
           WireReader(entry).get<qint32>(VersionAt) == SyncVersionMark;
}

void SyncDir::setIsFolder(QByteArray& entry, bool folder) {
    // An entry too short to hold the flag byte is left as it is.
    if (entry.size() > IsFolderAt)
        entry[IsFolderAt] = folder ? 1 : 0;
}

namespace {
constexpr int RemoteDirAt = 2050, SizeAt = 4100, SumAt = 4108, CreatedAt = 4116, WrittenAt = 4124,
              AttrAt = 4132, QuitAt = 4136, TerminateAt = 4139, ShortcutAt = 4140, BAt = 4141,
              CAt = 4146, AAt = 4166, IAt = 4206, InfoAt = 4226, KeyAt = 4482;
// The remote path starts right after the 2050 bytes of the local path.
static_assert(RemoteDirAt == SyncDir::LocalDirAt + SyncDir::LocalDirUnits * 2);
// The key takes a length byte and 255 characters, 256 bytes in all, and ends exactly where the
// version field begins.
static_assert(KeyAt + 256 == SyncDir::VersionAt);

// A FILETIME travels as two 32-bit halves, low half first: the little-endian 64-bit number.
void putFileTime(WireWriter& w, int at, TFileTime t) {
    // One little-endian 64-bit write lays down the low half first, as the two-halves layout needs.
    w.put<quint64>(at, t);
}

QByteArray shortBytes(QByteArrayView text) {
    // The text is cut to 255 bytes so that its size fits the single length byte written before it.
    return text.first(std::min<qsizetype>(text.size(), 255)).toByteArray();
}
} // namespace

QByteArray TSyncDir::encode() const {
    WireWriter w(RecordSize);
    w.putBytes(SyncDir::LocalDirAt, platform::toUtf16Le(localDir, SyncDir::LocalDirUnits));
    w.putBytes(RemoteDirAt, platform::toUtf16Le(remoteDir, SyncDir::LocalDirUnits));
    w.put<qint64>(SizeAt, iSize);
    w.put<qint64>(SumAt, iSum);
    putFileTime(w, CreatedAt, crzaman);
    putFileTime(w, WrittenAt, zaman);
    w.put<quint32>(AttrAt, file_attr);
    w.put<bool>(QuitAt, quit);
    w.put<bool>(SyncDir::IsFolderAt, isFolder);
    w.put<TSyncType>(SyncDir::TypeAt, iType);
    w.put<bool>(TerminateAt, bTerminate);
    w.put<bool>(ShortcutAt, bCreateShortcut);
    // Index k of each spare array sits at its own stride: 1 byte for b, 4 for c and i, 8 for a.
    for (int k = 0; k < 5; ++k) {
        w.put<bool>(BAt + k, b[k]);
        w.put<quint32>(CAt + 4 * k, c[k]);
        w.put<qint64>(AAt + 8 * k, a[k]);
        w.put<qint32>(IAt + 4 * k, i[k]);
    }
    const QByteArray infoBytes = shortBytes(info);
    w.put<quint8>(InfoAt, quint8(infoBytes.size()));
    w.putBytes(InfoAt + 1, infoBytes);
    // The key is converted to Latin-1 before it is cut, so the limit counts bytes, not characters.
    const QByteArray key = shortBytes(sum.toLatin1());
    w.put<quint8>(KeyAt, quint8(key.size()));
    w.putBytes(KeyAt + 1, key);
    w.put<qint32>(SyncDir::VersionAt, d_ver);
    return w.take();
}

TSyncDir TSyncDir::decode(QByteArrayView bytes) {
    const WireReader r(bytes);
    TSyncDir e;
    e.localDir = SyncDir::localDir(bytes);
    e.remoteDir = platform::fromUtf16Le(r.slice(RemoteDirAt, SyncDir::LocalDirUnits * 2));
    e.iSize = r.get<qint64>(SizeAt);
    e.iSum = r.get<qint64>(SumAt);
    e.crzaman = r.get<quint64>(CreatedAt);
    e.zaman = r.get<quint64>(WrittenAt);
    e.file_attr = r.get<quint32>(AttrAt);
    e.quit = r.get<bool>(QuitAt);
    e.isFolder = r.get<bool>(SyncDir::IsFolderAt);
    e.iType = r.get<TSyncType>(SyncDir::TypeAt);
    e.bTerminate = r.get<bool>(TerminateAt);
    e.bCreateShortcut = r.get<bool>(ShortcutAt);
    for (int k = 0; k < 5; ++k) {
        e.b[k] = r.get<bool>(BAt + k);
        e.c[k] = r.get<quint32>(CAt + 4 * k);
        e.a[k] = r.get<qint64>(AAt + 8 * k);
        e.i[k] = r.get<qint32>(IAt + 4 * k);
    }
    // shortString caps the declared length at 255 and zero-fills anything missing.
    e.info = r.shortString<255>(InfoAt).bytes().toByteArray();
    e.sum = QString::fromLatin1(r.shortString<255>(KeyAt).bytes());
    e.d_ver = r.get<qint32>(SyncDir::VersionAt);
    return e;
}

} // namespace lanora::net
