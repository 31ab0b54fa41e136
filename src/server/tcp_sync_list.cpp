/*
 * Keeps the shared sync list in one temporary file behind a mutex. replace rewrites it in place.
 * newSide and adopt let a builder write a fresh file without the lock and then swap it in. copyTo
 * streams it out.
 */
#include "server/tcp_sync_list.h"

#include "net/tcp_io.h"

#include <QIODevice>

#include <array>

namespace lanora::server {

SyncListFile::SyncListFile(const QString& folder)
    : folder_(folder), file_(TempFile::create(folder, TempFile::Naming::SharedSyncList)) {}

std::unique_ptr<TempFile> SyncListFile::newSide() const {
    return TempFile::create(folder_, TempFile::Naming::SharedSyncList);
}

// The side file is flushed before the lock is taken. The old TempFile is destroyed by the
// assignment while the lock is held, which removes its file.
bool SyncListFile::adopt(std::unique_ptr<TempFile> side) {
    if (!side || !side->file().flush())
        return false;
    const QMutexLocker locker(&lock_);
    file_ = std::move(side);
    return true;
}

bool SyncListFile::replace(const QByteArray& list) {
    const QMutexLocker locker(&lock_);
    if (!file_)
        return false;
    QFile& f = file_->file();
    return f.resize(0) && f.seek(0) && f.write(list) == list.size() && f.flush();
}

// The lock is held for the whole copy, so replace or adopt cannot change the file halfway. An
// empty list returns 0, not -1.
qint64 SyncListFile::copyTo(QIODevice& out) const {
    const QMutexLocker locker(&lock_);
    if (!file_)
        return -1;
    QFile& f = file_->file();
    if (!f.seek(0))
        return -1;
    std::array<char, net::TcpPieceSize> piece{};
    qint64 total = 0;
    for (;;) {
        const qint64 n = f.read(piece.data(), piece.size());
        if (n <= 0)
            break;
        if (out.write(piece.data(), n) != n)
            return -1;
        total += n;
    }
    return total;
}

} // namespace lanora::server
