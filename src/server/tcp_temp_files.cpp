/*
 * Makes uniquely named temporary files. It draws a name, opens it with NewOnly so an existing file
 * is never taken over, and draws again on a clash. The destructor closes the file and deletes it,
 * so each file lasts exactly as long as its TempFile.
 */
#include "server/tcp_temp_files.h"

#include "platform/paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>

namespace lanora::server {

namespace {

// A timer just started reports its reference point as a monotonic clock reading in milliseconds.
// This gives the names a part that changes with time.
qint64 tickCount() {
    QElapsedTimer timer;
    timer.start();
    return timer.msecsSinceReference();
}

QString drawName(TempFile::Naming naming) {
    auto& random = *QRandomGenerator::global();
    switch (naming) {
    case TempFile::Naming::Download:
        return QStringLiteral("tmp_") + QString::number(random.bounded(100000) + tickCount());
    case TempFile::Naming::Sync:
        return QString::number(tickCount()) + QLatin1Char('-') +
               QString::number(random.bounded(10000)) + QStringLiteral(".tmp");
    case TempFile::Naming::SharedSyncList:
        return QStringLiteral("sync_") + QString::number(tickCount()) + QLatin1Char('-') +
               QString::number(random.bounded(10000)) + QStringLiteral(".tmp");
    }
    return {};
}

} // namespace

QString tcpTempFolder() {
    const QString folder = platform::programTempFolder();
    // When the program's folder cannot be made private, the system's temporary folder is used
    // instead.
    return platform::ensurePrivateFolder(folder) ? folder : QDir::tempPath();
}

std::unique_ptr<TempFile> TempFile::create(const QString& folder, Naming naming) {
    // A name taken by another thread between drawing and opening just draws again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::unique_ptr<TempFile> temp(new TempFile(folder + QLatin1Char('/') + drawName(naming)));
        // NewOnly fails when the path exists, so two threads drawing the same name never share a
        // file.
        if (temp->file_.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            return temp;
        // A missing folder would make every attempt fail, so creation stops at once instead of
        // trying 1000 times.
        if (!QDir(folder).exists())
            return nullptr;
    }
    return nullptr;
}

TempFile::~TempFile() {
    file_.close();
    file_.remove();
}

} // namespace lanora::server
