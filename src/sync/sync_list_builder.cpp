/*
 * Builds the sync list that the PCs read. For each folder definition, it walks the folder on disk
 * and writes one fixed-size record per folder and file, then one per matching shortcut. FolderWalk
 * writes folder records straight to the output and puts file records into a temporary spool;
 * appendFiles then copies the spool after them, so within a definition all folders come before the
 * files. writeSyncList reuses one spool, emptying it before each definition. SyncListBuilder runs
 * writeSyncList on its own thread into a new side of the server's list file, hands that side over,
 * and reports the summary through ready on its own thread; one build runs at a time.
 */
#include "sync/sync_list_builder.h"

#include "server/tcp_sync_list.h"
#include "sync/sync_folders.h"
#include "sync/windows_names.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace lanora::sync {

using net::TSyncDir;

namespace {

constexpr qint64 FileTimeOfEpoch = 116444736000000000; // 1970-01-01 in 100-ns units since 1601

net::TFileTime fileTime(const statx_timestamp& t) {
    // Seconds become 100-ns units, the nanoseconds are divided down to that unit and the
    // 1601-based offset is added. For example, tv_sec 1 and tv_nsec 500 give 10,000,005 plus the
    // offset, and the remainder below 100 ns is dropped.
    return net::TFileTime(qint64(t.tv_sec) * 10'000'000 + t.tv_nsec / 100 + FileTimeOfEpoch);
}

// A directory as the file system knows it, whatever path or link leads to it.
struct DirId {
    quint64 device;
    quint64 inode;
    bool operator==(const DirId&) const = default;
};
// Lets DirId serve as a QSet key for the visited folders.
size_t qHash(const DirId& id, size_t seed = 0) {
    return qHashMulti(seed, id.device, id.inode);
}

// What the list needs of a file or folder: one statx call, relative to the open directory so
// the kernel does not walk the whole path again for every name.
struct Facts {
    struct statx sx {};

    // Without followLink a link is described as the link itself, which is how walk recognises
    // links.
    bool read(int dir, const QByteArray& name, bool followLink) {
        const int flags = followLink ? 0 : AT_SYMLINK_NOFOLLOW;
        return ::statx(dir, name.constData(), flags,
                       STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME,
                       &sx) == 0;
    }
    bool isLink() const { return S_ISLNK(sx.stx_mode); }
    bool isDir() const { return S_ISDIR(sx.stx_mode); }
    bool isFile() const { return S_ISREG(sx.stx_mode); }
    DirId id() const {
        return {quint64(makedev(sx.stx_dev_major, sx.stx_dev_minor)), quint64(sx.stx_ino)};
    }
    // Only the owner's write bit decides read-only. For example, a read-only file ".cfg" gets
    // Archive, ReadOnly and Hidden.
    quint32 attributes(const QString& name) const {
        quint32 attr = isDir() ? net::AttrDirectory : net::AttrArchive;
        if (!(sx.stx_mode & S_IWUSR))
            attr |= net::AttrReadOnly;
        if (name.startsWith(u'.'))
            attr |= net::AttrHidden;
        return attr;
    }
    // Creation: the birth time when the file system keeps one, else the last write.
    net::TFileTime created() const {
        return fileTime((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_mtime);
    }
};

// An open directory and its names, sorted so that the walk and the choice between case
// variants do not depend on the order the file system returns them in.
class Listing {
public:
    // When opendir fails, names stay empty and the error is kept from errno.
    explicit Listing(const QString& dir) : handle_(::opendir(QFile::encodeName(dir).constData())) {
        if (!handle_) {
            error_ = errno;
            return;
        }
        // readdir returns null both at the end and on an error, and only errno tells the two
        // apart, so it is cleared before the loop.
        errno = 0;
        while (const dirent* d = ::readdir(handle_)) {
            if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
                names_.append(QFile::decodeName(d->d_name));
        }
        error_ = errno;
        // QString ordering compares code units, so "Game" sorts before "game"; that first variant
        // is the one walk keeps.
        std::sort(names_.begin(), names_.end());
    }
    ~Listing() {
        if (handle_)
            ::closedir(handle_);
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    // Empty when the directory was read.
    QString error() const {
        return error_ ? QString::fromLocal8Bit(std::strerror(error_)) : QString();
    }
    // Called by walk only after error() is empty, so the handle is open.
    int fd() const { return ::dirfd(handle_); }
    const QStringList& names() const { return names_; }

private:
    DIR* handle_;
    QStringList names_;
    int error_ = 0;
};

bool writeEntry(QIODevice& out, const TSyncDir& e, SyncListSummary& summary) {
    const QByteArray bytes = e.encode();
    if (out.write(bytes) != bytes.size()) {
        summary.error = QStringLiteral("Writing the list failed: %1").arg(out.errorString());
        return false;
    }
    ++summary.entries;
    // Folders add 0, so bytes sums the sizes of the files written.
    summary.bytes += e.iSize;
    return true;
}

bool inside(const QString& path, const QString& folder) {
    return path == folder || path.startsWith(folder + u'/');
}

// One walk over the folder of one definition.
class FolderWalk {
public:
    // root_ is the resolved local folder that link targets are checked against; spool_ wraps the
    // spool device in a QDataStream.
    FolderWalk(const TSyncDir& definition, bool terminate, QIODevice& out, QIODevice& spool,
               SyncListSummary& summary)
        : local_(withLocalSeparator(definition.localDir)),
          remote_(withRemoteSeparator(definition.remoteDir)),
          root_(QFileInfo(local_).canonicalFilePath()), terminate_(terminate), out_(out),
          spool_(&spool), summary_(summary) {}

    // False when writing failed.
    bool run() {
        Facts root;
        // An unreadable root is only skipped and reported, so the other definitions still get
        // listed.
        if (!root.read(AT_FDCWD, QFile::encodeName(root_), true))
            return skip(local_, QStringLiteral("the folder cannot be read")), true;
        // Recording the root means a link back to it inside the folder is skipped as already
        // listed.
        visited_.insert(root.id());
        // A stack of folders to read, starting with the root without its trailing "/", so the
        // joined child paths contain single slashes.
        std::vector<QString> pending{local_.chopped(1)};
        while (!pending.empty()) {
            const QString dir = std::move(pending.back());
            pending.pop_back();
            const qsizetype firstChild = qsizetype(pending.size());
            // Pushes each subfolder of dir onto pending in name order; false means writing failed.
            if (!walk(dir, pending))
                return false;
            // Children were pushed in name order; walk them in name order too.
            std::reverse(pending.begin() + firstChild, pending.end());
        }
        return true;
    }

private:
    bool walk(const QString& dir, std::vector<QString>& pending) {
        const Listing listing(dir);
        // An unreadable folder is skipped with its reason and the walk goes on.
        if (!listing.error().isEmpty()) {
            skip(dir, QStringLiteral("the folder cannot be read (%1)").arg(listing.error()));
            return true;
        }
        // Case-folded names are tracked per folder, because a PC folder cannot hold two names that
        // differ only in case.
        QSet<QString> taken; // folded names already in the list from this folder
        for (const QString& name : listing.names()) {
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
            const QByteArray localName = QFile::encodeName(name);
            Facts facts;
            if (!facts.read(listing.fd(), localName, false)) {
                skip(path, QStringLiteral("it cannot be read"));
                continue;
            }
            if (facts.isLink()) {
                // A link inside the folder is taken as what it points to.
                const QString target = QFileInfo(path).canonicalFilePath();
                // The target must resolve inside root_, and is then described by following the
                // link, so size and type are the target's.
                if (target.isEmpty() || !inside(target, root_) ||
                    !facts.read(listing.fd(), localName, true)) {
                    skip(path, QStringLiteral("the link leads outside the folder"));
                    continue;
                }
            }
            if (!facts.isDir() && !facts.isFile()) {
                skip(path, QStringLiteral("not a file or folder"));
                continue;
            }
            const QString remote = remotePathOf(local_, remote_, path);
            // Both the server path and the PC path must fit a record's path field.
            if (path.size() > TSyncDir::PathUnits || remote.size() > TSyncDir::PathUnits) {
                skip(path, QStringLiteral("the path is longer than %1 characters")
                               .arg(TSyncDir::PathUnits));
                continue;
            }
            if (facts.isDir()) {
                // Identified by device and inode, so a folder reached twice through links, or a
                // link loop, is listed only once.
                if (visited_.contains(facts.id())) {
                    skip(path, QStringLiteral("the folder is already in the list"));
                    continue;
                }
                visited_.insert(facts.id());
                pending.push_back(path);
            }
            // A name is marked taken only once it passes every check, so a skipped name does not
            // block a case variant of it.
            taken.insert(folded);
            const TSyncDir e = entry(facts, name, path, remote);
            if (!(facts.isDir() ? write(e) : spoolFile(e)))
                return false;
        }
        return true;
    }

    TSyncDir entry(const Facts& facts, const QString& name, const QString& path,
                   const QString& remote) const {
        TSyncDir e;
        e.localDir = path;
        e.remoteDir = remote;
        e.isFolder = facts.isDir();
        e.iType = e.isFolder ? net::stFolder : net::stFile;
        // Folders always get size 0; a file gets its size in bytes from statx.
        e.iSize = e.isFolder ? 0 : qint64(facts.sx.stx_size);
        e.zaman = fileTime(facts.sx.stx_mtime);
        e.crzaman = facts.created();
        e.file_attr = facts.attributes(name);
        e.bTerminate = terminate_;
        e.d_ver = net::SyncVersionMark;
        return e;
    }

    bool write(const TSyncDir& e) { return writeEntry(out_, e, summary_); }

    // Files wait in the spool in short form until every folder is in the list.
    bool spoolFile(const TSyncDir& e) {
        // Only these fields are spooled; appendFiles restores the type, the terminate switch and
        // the version mark.
        spool_ << e.localDir << e.remoteDir << e.iSize << e.crzaman << e.zaman << e.file_attr;
        if (spool_.status() != QDataStream::Ok) {
            summary_.error = QStringLiteral("No room for the list's files: %1")
                                 .arg(spool_.device()->errorString());
            return false;
        }
        return true;
    }

    // Every skip is counted, but at most MaxSkippedLines messages are kept.
    void skip(const QString& path, const QString& reason) {
        ++summary_.skippedCount;
        if (summary_.skipped.size() < SyncListSummary::MaxSkippedLines)
            summary_.skipped.append(path + QStringLiteral(": ") + reason);
    }

    const QString local_, remote_, root_;
    const bool terminate_;
    QIODevice& out_;
    QDataStream spool_;
    SyncListSummary& summary_;
    QSet<DirId> visited_;
};

// The spooled files as entries of the list.
bool appendFiles(QIODevice& spool, bool terminate, QIODevice& out, SyncListSummary& summary) {
    // Reads from the start; the spool was emptied before this definition, so it holds only this
    // walk's files.
    if (!spool.seek(0)) {
        summary.error =
            QStringLiteral("Reading the list's files failed: %1").arg(spool.errorString());
        return false;
    }
    QDataStream in(&spool);
    // Each pass reads back one file in the order the walk spooled it.
    while (!in.atEnd()) {
        TSyncDir e;
        in >> e.localDir >> e.remoteDir >> e.iSize >> e.crzaman >> e.zaman >> e.file_attr;
        if (in.status() != QDataStream::Ok) {
            summary.error =
                QStringLiteral("Reading the list's files failed: %1").arg(spool.errorString());
            return false;
        }
        e.iType = net::stFile;
        e.bTerminate = terminate;
        e.d_ver = net::SyncVersionMark;
        if (!writeEntry(out, e, summary))
            return false;
    }
    return true;
}

// The spool for file entries lies beside the list when the list is a file, so it shares the
// list's private folder and disk.
QString spoolTemplate(QIODevice& out) {
    // The file name is only known when out is a QFile; otherwise the system temporary folder is
    // used. QTemporaryFile fills in the XXXXXX part.
    const auto* file = qobject_cast<QFile*>(&out);
    const QString folder = file && !file->fileName().isEmpty()
                               ? QFileInfo(file->fileName()).absolutePath()
                               : QDir::tempPath();
    return folder + QStringLiteral("/sync-files-XXXXXX.tmp");
}

} // namespace

// Stops at the first write failure and returns the summary with its error and with whatever
// records were already written.
SyncListSummary writeSyncList(const QList<TSyncDir>& definitions, bool terminate, QIODevice& out) {
    SyncListSummary summary;
    QTemporaryFile spool(spoolTemplate(out));
    if (!spool.open()) {
        summary.error = QStringLiteral("No room for the list's files: %1").arg(spool.errorString());
        return summary;
    }
    for (const TSyncDir& definition : definitions) {
        // Definitions that are not folders, lack a path or whose local folder is gone are passed
        // over without being counted as skipped.
        if (definition.iType != net::stFile || definition.localDir.isEmpty() ||
            definition.remoteDir.isEmpty() || !QFileInfo(definition.localDir).isDir())
            continue;
        // Empties the spool so files of the previous definition are not appended again.
        if (!spool.resize(0) || !spool.seek(0)) {
            summary.error =
                QStringLiteral("No room for the list's files: %1").arg(spool.errorString());
            return summary;
        }
        FolderWalk walk(definition, terminate, out, spool, summary);
        if (!walk.run() || !appendFiles(spool, terminate, out, summary))
            return summary;

        const QString remote = withRemoteSeparator(definition.remoteDir);
        // Shortcuts are matched by key, so they follow their folder's files in the list.
        for (const TSyncDir& shortcut : definitions) {
            if (shortcut.iType != net::stShortcut || shortcut.sum != definition.sum)
                continue;
            TSyncDir e = shortcut;
            // For remote "C:\Games" and a shortcut path "bin/run.exe", this gives
            // "C:\Games\bin\run.exe".
            e.remoteDir = remote + QString(shortcut.remoteDir).replace(u'/', u'\\');
            e.iType = net::stShortcut;
            e.d_ver = net::SyncVersionMark;
            if (e.localDir.size() > TSyncDir::PathUnits ||
                e.remoteDir.size() > TSyncDir::PathUnits) {
                // Recorded like a skip in FolderWalk, but reported under its PC path.
                ++summary.skippedCount;
                if (summary.skipped.size() < SyncListSummary::MaxSkippedLines)
                    summary.skipped.append(e.remoteDir + QStringLiteral(": the path is too long"));
                continue;
            }
            if (!writeEntry(out, e, summary))
                return summary;
        }
    }
    return summary;
}

struct SyncListBuilder::Worker {
    std::unique_ptr<QThread> thread;
};

SyncListBuilder::SyncListBuilder(server::SyncListFile& list, QObject* parent)
    : QObject(parent), list_(list) {
    // Registered so that SyncListSummary can travel through queued connections to ready.
    qRegisterMetaType<SyncListSummary>();
}

SyncListBuilder::~SyncListBuilder() {
    // Blocks until a running build ends, so the thread never outlives the object it uses.
    if (worker_ && worker_->thread)
        worker_->thread->wait();
}

bool SyncListBuilder::running() const {
    return worker_ != nullptr;
}

bool SyncListBuilder::start(QList<TSyncDir> definitions, bool terminate, bool selectedOnly,
                            bool check) {
    // Refuses a second build while one is running; the caller may call again after ready.
    if (worker_)
        return false;
    worker_ = std::make_unique<Worker>();
    worker_->thread.reset(QThread::create(
        [this, definitions = std::move(definitions), terminate, selectedOnly, check] {
            SyncListSummary summary;
            // A side that cannot be made ends the build with an error; nothing is adopted then.
            auto side = list_.newSide();
            if (!side) {
                summary.error = QStringLiteral("No file for the list could be made.");
            } else {
                summary = writeSyncList(definitions, terminate, side->file());
                // A walk that ended early still hands over what it wrote.
                if (!list_.adopt(std::move(side)) && summary.error.isEmpty())
                    summary.error = QStringLiteral("The new list could not be taken into use.");
            }
            // Queued to the builder's thread, because worker_ may only be touched there.
            QMetaObject::invokeMethod(
                this,
                [this, summary, selectedOnly, check] {
                    // The thread body may still be returning, so it is waited for before its
                    // QThread is destroyed.
                    worker_->thread->wait();
                    worker_.reset();
                    // worker_ is already reset, so running() is false and a handler of ready may
                    // start the next build.
                    Q_EMIT ready(summary, selectedOnly, check);
                },
                Qt::QueuedConnection);
        }));
    worker_->thread->start();
    return true;
}

} // namespace lanora::sync
