/*
 * Serves one accepted connection on its own thread. run waits for a fixed-size header under a
 * deadline, checks its key and hands it to serve. serve returns true only after a completed sync
 * run, which keeps the connection for another header; every other request ends it. The worker
 * reaches the main thread only through ask, which blocks and returns the answer, and post, which
 * queues a notice. A sync copies the shared list into a private temporary file and sends it, then
 * receives the PC's wanted list into that same file and sends the entries it names.
 */
#include "server/tcp_thread.h"

#include "net/tcp_sync_records.h"
#include "platform/version.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <limits>
#include <optional>
#include <type_traits>

namespace lanora::server {

using net::TcpLink;
using net::TransferKind;

namespace {

enum class FileAnswer { Sent, Missing, Unreadable };

// A length prefix and the file; a file too large for the prefix counts as missing.
FileAnswer sendPrefixedFile(TcpLink& link, const QString& path) {
    // Callers answer NotAvailable only for Missing. An unreadable file leaves the request with no
    // answer at all.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return FileAnswer::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileAnswer::Unreadable;
    // The prefix is a signed 32-bit length, so a larger file is reported as Missing.
    if (file.size() > std::numeric_limits<qint32>::max())
        return FileAnswer::Missing;
    // The file body follows only a complete 4-byte prefix. A failed send still counts as Sent.
    if (link.sendAll(net::lengthPrefix(qint32(file.size()))) == 4)
        link.sendDevice(file);
    return FileAnswer::Sent;
}

// Reads the entries of a list file from its start, up to the end or the first entry
// without the version mark.
template <typename F> void forEachEntry(QFile& list, F visit) {
    if (!list.seek(0))
        return;
    for (;;) {
        QByteArray entry = list.read(net::SyncDir::RecordSize);
        // The walk ends at the first entry that SyncDir::current rejects, or when visit returns
        // false.
        if (!net::SyncDir::current(entry) || !visit(entry))
            return;
    }
}

// The files a synchronisation may send: those the server's own list names.
QSet<QString> filesOfList(QFile& list) {
    QSet<QString> files;
    forEachEntry(list, [&](const QByteArray& entry) {
        if (net::SyncDir::type(entry) == net::stFile)
            files.insert(net::SyncDir::localDir(entry));
        return true;
    });
    return files;
}

// Sums the sizes of the files sendSyncEntries would send, as the total for progress. Folders,
// names outside `allowed` and paths that are not regular files add nothing.
qint64 syncTotalSize(QFile& wanted, const QSet<QString>& allowed) {
    qint64 total = 0;
    forEachEntry(wanted, [&](const QByteArray& entry) {
        const QString path = net::SyncDir::localDir(entry);
        if (!net::SyncDir::isFolder(entry) && allowed.contains(path) && QFileInfo(path).isFile())
            total += QFileInfo(path).size();
        return true;
    });
    return total;
}

} // namespace

TTcpThread::TTcpThread(int fd, TcpRequestSetup setup, TcpMainSide& mainSide, QObject& mainContext)
    : fd_(fd), setup_(std::move(setup)), main_(mainSide), context_(mainContext) {}

// The stop signal is set before waiting so run can end and wait can return.
TTcpThread::~TTcpThread() {
    Stop();
    wait();
}

// A question to the main thread; the worker waits for the answer.
template <typename F> auto TTcpThread::ask(F question) {
    using Result = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(&context_, question, Qt::BlockingQueuedConnection);
    } else {
        // A value-returning question copies the main thread's result into `answer`. If the call
        // does not run, `answer` keeps its default value.
        Result answer{};
        QMetaObject::invokeMethod(&context_, question, Qt::BlockingQueuedConnection, &answer);
        return answer;
    }
}

template <typename F> void TTcpThread::post(F notice) {
    // Queued calls from one worker run in the order they were posted, and the worker does not wait
    // for them.
    QMetaObject::invokeMethod(&context_, notice, Qt::QueuedConnection);
}

void TTcpThread::run() {
    std::optional<TransferKind> lastKind; // of the last header that carried the right key
    {
        // The link lives only in this block, so it is gone before workerFinished is posted.
        TcpLink link(fd_, stop_, setup_.stallTimeoutMs);
        peerIp_ = link.peerIp();
        const quint32 ip = peerIp_;
        for (;;) {
            // Each header gets a fresh deadline, which covers both the wait and the read of that
            // header.
            const QDeadlineTimer deadline(setup_.headerTimeoutMs);
            const TcpLink::Wait wait = link.waitReadable(deadline);
            if (wait == TcpLink::Wait::Stopped || wait == TcpLink::Wait::Failed)
                break;
            const QByteArray header =
                wait == TcpLink::Wait::Ready
                    ? link.recvExact(net::TTransferRequest::RecordSize, deadline)
                    : QByteArray();
            // A timed-out wait yields an empty header. That, or a short read, is reported as
            // HeaderIncomplete.
            if (header.size() < net::TTransferRequest::RecordSize) {
                post([this, ip] { main_.notice(TcpNotice::HeaderIncomplete, ip); });
                break;
            }
            if (!net::requestKeyMatches(header, setup_.key)) {
                // The kind is cleared so that a wrong key produces no sync-end notice below.
                lastKind.reset();
                post([this, ip] { main_.notice(TcpNotice::WrongKey, ip); });
                break;
            }
            lastKind = net::requestKind(header);
            if (!serve(*lastKind, header, link))
                break;
        }
        // A sync check reports the length the PC announced for its wanted list, cut to 32 bits. A
        // refused length is reported here as well.
        if (lastKind == TransferKind::SyncCheck) {
            const quint32 length = quint32(announcedSyncLength_);
            post([this, ip, length] { main_.syncCheckEnded(ip, length); });
        } else if (lastKind == TransferKind::SyncRun) {
            post([this, ip] { main_.notice(TcpNotice::SyncRunEnded, ip); });
        }
        const qint64 received = link.received();
        const qint64 sent = link.sent();
        post([this, received, sent] { main_.connectionCounted(received, sent); });
    }
    post([this] { main_.workerFinished(this); });
}

bool TTcpThread::serve(TransferKind kind, const QByteArray& header, TcpLink& link) {
    switch (kind) {
    case TransferKind::Banner:
        serveBanner(header, link);
        return false;
    case TransferKind::UpdateFile:
        // A Missing file is answered with NotAvailable; an Unreadable file gets no answer.
        if (sendPrefixedFile(link, setup_.updateFile) == FileAnswer::Missing)
            link.sendAll(net::lengthPrefix(net::NotAvailable));
        return false;
    case TransferKind::Restrictions:
        sendPrefixedFile(link, setup_.restrictionsFile);
        return false;
    case TransferKind::Menu:
        serveMenu(link);
        return false;
    case TransferKind::Upload:
        serveUpload(link);
        return false;
    case TransferKind::FileByPath: {
        // Only files this server offered to the PCs; any other name reads as missing.
        const QString served = setup_.offeredFiles.value(net::requestPath(header));
        if (sendPrefixedFile(link, served) == FileAnswer::Missing)
            link.sendAll(net::lengthPrefix(net::NotAvailable));
        return false;
    }
    case TransferKind::SyncCheck:
    case TransferKind::SyncRun:
        return serveSync(kind, link);
    }
    return false;
}

void TTcpThread::serveBanner(const QByteArray& header, TcpLink& link) {
    net::TBannerRecord banner =
        net::TBannerRecord::decode(QByteArrayView(header).sliced(net::TTransferRequest::DataAt));
    // A banner file is served only when this server offered it; a PC cannot name others.
    const QString local = setup_.offeredFiles.value(banner.Name.text());
    // An offered file is sent as it is. Otherwise the banner content is asked of the main thread.
    if (!local.isEmpty() && QFileInfo(local).isFile()) {
        QFile file(local);
        if (!file.open(QIODevice::ReadOnly))
            return;
        // Size is replaced with the file's real length before the record goes out, and the file
        // follows it.
        banner.Size = quint32(file.size());
        if (link.sendAll(banner.encode()) == net::TBannerRecord::RecordSize)
            link.sendDevice(file);
        return;
    }
    // The two questions come in order, and content is asked for only when service banners are
    // allowed.
    if (!ask([this] { return main_.serviceBannersAllowed(); }))
        return;
    const QByteArray content = ask([this, banner] { return main_.bannerContent(banner); });
    if (content.isEmpty())
        return;
    banner.Size = quint32(content.size());
    if (link.sendAll(banner.encode()) == net::TBannerRecord::RecordSize)
        link.sendAll(content);
}

void TTcpThread::serveMenu(TcpLink& link) {
    QByteArray menu;
    if (ask([this] { return main_.orderingEnabled(); })) {
        const QByteArray start = net::lengthPrefix(setup_.tcpPort);
        const quint32 ip = peerIp_;
        menu = ask([this, ip, start] { return main_.menu(ip, start); });
    }
    // When ordering is off or the menu is empty, the PC gets NotAvailable.
    if (menu.isEmpty() || menu.size() > std::numeric_limits<qint32>::max()) {
        link.sendAll(net::lengthPrefix(net::NotAvailable));
        return;
    }
    if (link.sendAll(net::lengthPrefix(qint32(menu.size()))) == 4)
        link.sendAll(menu);
}

void TTcpThread::serveUpload(TcpLink& link) {
    const auto length = net::readLengthPrefix(link.recvExact(4));
    if (!length)
        return;
    const quint32 ip = peerIp_;
    if (!net::lengthAccepted(*length, net::MaxOrderBytes)) {
        post([this, ip] { main_.notice(TcpNotice::LengthRefused, ip); });
        return;
    }
    // A short read leaves `order` incomplete, and it is dropped. ask waits, so orderArrived has
    // finished before the connection closes.
    const QByteArray order = link.recvExact(*length);
    if (order.size() == *length)
        ask([this, ip, order] { main_.orderArrived(ip, order); });
}

bool TTcpThread::serveSync(TransferKind kind, TcpLink& link) {
    const quint32 ip = peerIp_;
    // This is set before the version check, so servesSync is true even for a refused client.
    servesSync_ = true;
    announcedSyncLength_ = 0;
    if (platform::versionBelow(setup_.version, SyncMinimumVersion)) {
        post([this, ip] { main_.notice(TcpNotice::SyncClientTooOld, ip); });
        return false;
    }
    // With a private copy, the shared list is locked only during copyTo. The same file later
    // receives the PC's wanted list.
    const auto temp = TempFile::create(setup_.tempFolder, TempFile::Naming::Sync);
    if (!temp || !setup_.syncList)
        return false;
    QFile& list = temp->file();
    const qint64 listLength = setup_.syncList->copyTo(list);
    if (listLength < 0)
        return false;
    // The allowed names are taken from the server's list before that list is overwritten.
    const QSet<QString> allowed = filesOfList(list);

    // The reply is sent in order: the options block, then the list's 8-byte length, then the list
    // itself.
    link.sendAll(net::SyncOpts::block());
    if (link.sendAll(net::int64Bytes(listLength)) == 8)
        link.sendDevice(list);

    const auto wantedLength = net::readInt64(link.recvExact(8));
    if (!wantedLength)
        return false;
    announcedSyncLength_ = *wantedLength;
    // A negative length or one above MaxSyncListBytes is refused. For a sync check, the refused
    // value is still reported by run.
    if (*wantedLength < 0 || *wantedLength > net::MaxSyncListBytes) {
        post([this, ip] { main_.notice(TcpNotice::LengthRefused, ip); });
        return false;
    }
    qint64 arrived = 0;
    if (*wantedLength > 0) {
        // The wanted list replaces the copy in the same file.
        if (!list.resize(0) || !list.seek(0))
            return false;
        arrived = link.recvInto(list, *wantedLength);
    }
    // A sync check ends after the wanted list has arrived, and so does any short receive.
    if (kind == TransferKind::SyncCheck || arrived < *wantedLength)
        return false;
    sendSyncEntries(list, allowed, link);
    // Returning true keeps the connection open for the next header unless a stop was requested.
    return !stop_.isSet();
}

// Sends the entries a PC asked for, each file after its entry, then the end mark. A PC gets
// only files the server's own list names, whatever its entries say.
void TTcpThread::sendSyncEntries(QFile& wanted, const QSet<QString>& allowed, TcpLink& link) {
    const quint32 ip = peerIp_;
    const qint64 size = syncTotalSize(wanted, allowed);
    qint64 read = 0;
    post([this, ip] { main_.notice(TcpNotice::SyncSending, ip); });
    post([this, ip, size] { main_.syncProgress(ip, size, 0); });

    QElapsedTimer sinceProgress;
    sinceProgress.start();
    qint64 position = 0;
    for (;;) {
        if (stop_.isSet() || !wanted.seek(position))
            break;
        QByteArray entry = wanted.read(net::SyncDir::RecordSize);
        if (!net::SyncDir::current(entry))
            break;
        // `position` counts the entry bytes consumed, so each round seeks to the start of the next
        // entry.
        position += entry.size();
        const QString path = net::SyncDir::localDir(entry);
        // The folder bit is set from what the path is on this server, whatever the PC sent.
        net::SyncDir::setIsFolder(entry, QFileInfo(path).isDir());
        const net::TSyncType type = net::SyncDir::type(entry);
        // Folders and shortcuts go out as their entry alone, with no data and no allowed check.
        if (type == net::stFolder || type == net::stShortcut) {
            link.sendAll(entry);
            continue;
        }
        // Entries that fail these checks are skipped and nothing is sent for them.
        if (type != net::stFile || !allowed.contains(path) || !QFileInfo(path).isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        if (link.sendAll(entry) != entry.size())
            break;
        const qint64 fileSize = file.size();
        qint64 offset = 0;
        while (offset < fileSize && !stop_.isSet()) {
            const qint64 next = link.sendFileFrom(file, offset, 1000);
            // If the offset does not advance, the send failed.
            if (next <= offset)
                break;
            read += next - offset;
            offset = next;
            // Progress is posted at most once a second. A file sent in 300 ms pieces posts on the
            // fourth piece.
            if (sinceProgress.elapsed() > 1000) {
                sinceProgress.restart();
                post([this, ip, size, read] { main_.syncProgress(ip, size, read); });
            }
        }
        if (offset < fileSize)
            break; // the connection failed or the worker was stopped
    }
    post([this, ip] { main_.notice(TcpNotice::SyncSent, ip); });
    post([this, ip, size, read] { main_.syncProgress(ip, size, read); });
    // The end mark is a zeroed record, sent even after a break.
    link.sendAll(QByteArray(net::SyncDir::RecordSize, '\0'));
}

} // namespace lanora::server
