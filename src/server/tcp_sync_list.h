#pragma once

#include "server/tcp_temp_files.h"

#include <QByteArray>
#include <QMutex>

#include <memory>

class QIODevice;

namespace lanora::server {

// The synchronisation list every run sends, kept in a temporary file for the life of the
// server and shared between the list builder and the request workers; the only object they
// share, hence its lock.
class SyncListFile {
public:
    explicit SyncListFile(const QString& folder);

    bool exists() const { return file_ != nullptr; }
    // The builder replaces the whole list.
    bool replace(const QByteArray& list);
    // A new, empty file beside the list for the builder to write; null when none can be made.
    std::unique_ptr<TempFile> newSide() const;
    // The builder's finished side file becomes the list; the old list file goes.
    bool adopt(std::unique_ptr<TempFile> side);
    // Copies the whole list to `out`; its length, or -1 when there is no list.
    qint64 copyTo(QIODevice& out) const;

private:
    const QString folder_;
    mutable QMutex lock_;
    std::unique_ptr<TempFile> file_;
};

} // namespace lanora::server
