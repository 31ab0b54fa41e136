#include "net/tcp_sync_records.h"

#include "net/wire.h"
#include "platform/ansi.h"

namespace lanora::net {

QByteArray SyncOpts::block() {
    WireWriter w(RecordSize);
    w.put<qint32>(VersionAt, SyncVersionMark);
    return w.take();
}

QString SyncDir::localDir(QByteArrayView entry) {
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
    if (entry.size() > IsFolderAt)
        entry[IsFolderAt] = folder ? 1 : 0;
}

} // namespace lanora::net
