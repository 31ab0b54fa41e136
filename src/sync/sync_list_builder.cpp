#include "sync/sync_list_builder.h"

#include "server/tcp_sync_list.h"
#include "sync/sync_folders.h"
#include "sync/windows_names.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace lanora::sync {

using net::TSyncDir;

namespace {

constexpr qint64 FileTimeOfEpoch = 116444736000000000; // 1970-01-01 in 100-ns units since 1601
constexpr qint64 CopyPiece = 1 << 20;

net::TFileTime fileTime(const QDateTime& t) {
    return t.isValid() ? net::TFileTime(t.toMSecsSinceEpoch() * 10000 + FileTimeOfEpoch) : 0;
}

quint32 attributesOf(const QFileInfo& info, const QString& name) {
    quint32 attr = info.isDir() ? net::AttrDirectory : net::AttrArchive;
    if (!info.permissions().testFlag(QFileDevice::WriteOwner))
        attr |= net::AttrReadOnly;
    if (name.startsWith(u'.'))
        attr |= net::AttrHidden;
    return attr;
}

// A directory as the file system knows it, whatever path or link leads to it.
struct DirId {
    dev_t device;
    ino_t inode;
    bool operator==(const DirId&) const = default;
};
size_t qHash(const DirId& id, size_t seed = 0) {
    return qHashMulti(seed, quint64(id.device), quint64(id.inode));
}

std::optional<DirId> dirId(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return DirId{st.st_dev, st.st_ino};
}

// The names in a directory, sorted so that the walk and the choice between case variants do
// not depend on the order the file system returns them in.
std::optional<QStringList> namesIn(const QString& dir, QString* why) {
    DIR* handle = ::opendir(QFile::encodeName(dir).constData());
    if (!handle) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    QStringList names;
    errno = 0;
    while (const dirent* d = ::readdir(handle)) {
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names.append(QFile::decodeName(d->d_name));
    }
    const int readError = errno;
    ::closedir(handle);
    if (readError != 0) {
        *why = QString::fromLocal8Bit(std::strerror(readError));
        return std::nullopt;
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool inside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

// One walk over the folder of one definition.
class FolderWalk {
public:
    FolderWalk(const TSyncDir& definition, bool terminate, QIODevice& out, QIODevice& spool,
               SyncListSummary& summary)
        : local_(withLocalSeparator(definition.localDir)),
          remote_(withRemoteSeparator(definition.remoteDir)),
          root_(QFileInfo(local_).canonicalFilePath()), terminate_(terminate), out_(out),
          spool_(spool), summary_(summary) {}

    // False when writing failed.
    bool run() {
        const auto rootId = dirId(root_);
        if (!rootId)
            return skip(local_, QStringLiteral("the folder cannot be read")), true;
        visited_.insert(*rootId);
        std::vector<QString> pending{local_.chopped(1)};
        while (!pending.empty()) {
            const QString dir = std::move(pending.back());
            pending.pop_back();
            const qsizetype firstChild = qsizetype(pending.size());
            if (!walk(dir, pending))
                return false;
            // Children were pushed in name order; walk them in name order too.
            std::reverse(pending.begin() + firstChild, pending.end());
        }
        return true;
    }

private:
    bool walk(const QString& dir, std::vector<QString>& pending) {
        QString why;
        const auto names = namesIn(dir, &why);
        if (!names) {
            skip(dir, QStringLiteral("the folder cannot be read (%1)").arg(why));
            return true;
        }
        QSet<QString> taken; // folded names already in the list from this folder
        for (const QString& name : *names) {
            const QString path = dir + u'/' + name;
            if (!windowsCanHold(name)) {
                skip(path, QStringLiteral("a PC cannot hold this name"));
                continue;
            }
            const QString folded = foldedName(name);
            if (taken.contains(folded)) {
                skip(path, QStringLiteral("the name differs from another only in letter case"));
                continue;
            }
            const QFileInfo info(path);
            if (info.isSymLink() && !inside(info.canonicalFilePath(), root_)) {
                skip(path, QStringLiteral("the link leads outside the folder"));
                continue;
            }
            if (!info.isDir() && !info.isFile()) {
                skip(path, QStringLiteral("not a file or folder"));
                continue;
            }
            const QString remote = remotePathOf(local_, remote_, path);
            if (path.size() > TSyncDir::PathUnits || remote.size() > TSyncDir::PathUnits) {
                skip(path, QStringLiteral("the path is longer than %1 characters")
                               .arg(TSyncDir::PathUnits));
                continue;
            }
            if (info.isDir()) {
                const auto id = dirId(path);
                if (!id) {
                    skip(path, QStringLiteral("the folder cannot be read"));
                    continue;
                }
                if (visited_.contains(*id)) {
                    skip(path, QStringLiteral("the folder is already in the list"));
                    continue;
                }
                visited_.insert(*id);
                pending.push_back(path);
            }
            taken.insert(folded);
            if (!write(info.isDir() ? out_ : spool_, entry(info, name, path, remote)))
                return false;
        }
        return true;
    }

    TSyncDir entry(const QFileInfo& info, const QString& name, const QString& path,
                   const QString& remote) const {
        TSyncDir e;
        e.localDir = path;
        e.remoteDir = remote;
        e.isFolder = info.isDir();
        e.iType = e.isFolder ? net::stFolder : net::stFile;
        e.iSize = e.isFolder ? 0 : info.size();
        const QDateTime written = info.lastModified();
        const QDateTime born = info.birthTime();
        e.zaman = fileTime(written);
        e.crzaman = fileTime(born.isValid() ? born : written);
        e.file_attr = attributesOf(info, name);
        e.bTerminate = terminate_;
        e.d_ver = net::SyncVersionMark;
        return e;
    }

    bool write(QIODevice& device, const TSyncDir& e) {
        const QByteArray bytes = e.encode();
        if (device.write(bytes) != bytes.size()) {
            summary_.error =
                QStringLiteral("Writing the list failed: %1").arg(device.errorString());
            return false;
        }
        ++summary_.entries;
        summary_.bytes += e.iSize;
        return true;
    }

    void skip(const QString& path, const QString& reason) {
        ++summary_.skippedCount;
        if (summary_.skipped.size() < SyncListSummary::MaxSkippedLines)
            summary_.skipped.append(path + QStringLiteral(": ") + reason);
    }

    const QString local_, remote_, root_;
    const bool terminate_;
    QIODevice& out_;
    QIODevice& spool_;
    SyncListSummary& summary_;
    QSet<DirId> visited_;
};

bool append(QIODevice& from, QIODevice& to, SyncListSummary& summary) {
    if (!from.seek(0)) {
        summary.error =
            QStringLiteral("Reading the list's files failed: %1").arg(from.errorString());
        return false;
    }
    QByteArray piece(CopyPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 n = from.read(piece.data(), piece.size());
        if (n < 0) {
            summary.error =
                QStringLiteral("Reading the list's files failed: %1").arg(from.errorString());
            return false;
        }
        if (n == 0)
            return true;
        if (to.write(piece.constData(), n) != n) {
            summary.error = QStringLiteral("Writing the list failed: %1").arg(to.errorString());
            return false;
        }
    }
}

// The spool for file entries lies beside the list when the list is a file, so it shares the
// list's private folder and disk.
QString spoolTemplate(QIODevice& out) {
    const auto* file = qobject_cast<QFile*>(&out);
    const QString folder = file && !file->fileName().isEmpty()
                               ? QFileInfo(file->fileName()).absolutePath()
                               : QDir::tempPath();
    return folder + QStringLiteral("/sync-files-XXXXXX.tmp");
}

} // namespace

SyncListSummary writeSyncList(const QList<TSyncDir>& definitions, bool terminate, QIODevice& out) {
    SyncListSummary summary;
    QTemporaryFile spool(spoolTemplate(out));
    if (!spool.open()) {
        summary.error = QStringLiteral("No room for the list's files: %1").arg(spool.errorString());
        return summary;
    }
    for (const TSyncDir& definition : definitions) {
        if (definition.iType != net::stFile || definition.localDir.isEmpty() ||
            definition.remoteDir.isEmpty() || !QFileInfo(definition.localDir).isDir())
            continue;
        if (!spool.resize(0) || !spool.seek(0)) {
            summary.error =
                QStringLiteral("No room for the list's files: %1").arg(spool.errorString());
            return summary;
        }
        FolderWalk walk(definition, terminate, out, spool, summary);
        if (!walk.run() || !append(spool, out, summary))
            return summary;

        const QString remote = withRemoteSeparator(definition.remoteDir);
        for (const TSyncDir& shortcut : definitions) {
            if (shortcut.iType != net::stShortcut || shortcut.sum != definition.sum)
                continue;
            TSyncDir e = shortcut;
            e.remoteDir = remote + QString(shortcut.remoteDir).replace(u'/', u'\\');
            e.iType = net::stShortcut;
            e.d_ver = net::SyncVersionMark;
            if (e.localDir.size() > TSyncDir::PathUnits ||
                e.remoteDir.size() > TSyncDir::PathUnits) {
                ++summary.skippedCount;
                if (summary.skipped.size() < SyncListSummary::MaxSkippedLines)
                    summary.skipped.append(e.remoteDir + QStringLiteral(": the path is too long"));
                continue;
            }
            const QByteArray bytes = e.encode();
            if (out.write(bytes) != bytes.size()) {
                summary.error =
                    QStringLiteral("Writing the list failed: %1").arg(out.errorString());
                return summary;
            }
            ++summary.entries;
            summary.bytes += e.iSize;
        }
    }
    return summary;
}

struct SyncListBuilder::Worker {
    std::unique_ptr<QThread> thread;
};

SyncListBuilder::SyncListBuilder(server::SyncListFile& list, QObject* parent)
    : QObject(parent), list_(list) {
    qRegisterMetaType<SyncListSummary>();
}

SyncListBuilder::~SyncListBuilder() {
    if (worker_ && worker_->thread)
        worker_->thread->wait();
}

bool SyncListBuilder::running() const {
    return worker_ != nullptr;
}

bool SyncListBuilder::start(QList<TSyncDir> definitions, bool terminate, bool selectedOnly,
                            bool check) {
    if (worker_)
        return false;
    worker_ = std::make_unique<Worker>();
    worker_->thread.reset(QThread::create(
        [this, definitions = std::move(definitions), terminate, selectedOnly, check] {
            SyncListSummary summary;
            auto side = list_.newSide();
            if (!side) {
                summary.error = QStringLiteral("No file for the list could be made.");
            } else {
                summary = writeSyncList(definitions, terminate, side->file());
                // A walk that ended early still hands over what it wrote.
                if (!list_.adopt(std::move(side)) && summary.error.isEmpty())
                    summary.error = QStringLiteral("The new list could not be taken into use.");
            }
            QMetaObject::invokeMethod(
                this,
                [this, summary, selectedOnly, check] {
                    worker_->thread->wait();
                    worker_.reset();
                    Q_EMIT ready(summary, selectedOnly, check);
                },
                Qt::QueuedConnection);
        }));
    worker_->thread->start();
    return true;
}

} // namespace lanora::sync
