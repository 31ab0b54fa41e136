/*
 * Keeps a PC's copy of the server's synchronised folders below one root folder of its own. The
 * server's list is read, and each entry is mapped to a place under that root by placeOf, read from
 * disk by lookAt and compared by wants. In a run, the folders, shortcuts and files that arrive are
 * then written. PcSync drives one exchange as a state machine: pump moves socket bytes into in_,
 * up to the rate's allowance, and step takes whole records from in_ in the order Options,
 * ListLength, List, then Closing for a check, or Entry and FileBytes repeated for a run. finish
 * ends each exchange exactly once.
 */
#include "clientsim/pc_sync.h"

#include "net/payloads.h"
#include "net/tcp_request.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

namespace lanora::clientsim {

using namespace net;

namespace {

// FILETIME counts 100-ns units from 1601; this many of them lie before 1970.
constexpr quint64 FileTimeTo1970 = 116444736000000000ull;
// A server that sends nothing for this long has given up on the exchange.
constexpr int IdleLimitMs = 60'000;
// The rate's allowance is handed out in ten slices a second.
constexpr int RateTickMs = 100;
// A shortcut file holds a path; anything larger is not one of the PC's.
constexpr qint64 MaxShortcutBytes = 64 * 1024;

// Works in whole milliseconds on both terms, so for example t = FileTimeTo1970 + 25'000 gives 2.
// The constant divides by 10'000 exactly, so nothing is lost on that side.
qint64 msOf(TFileTime t) {
    return qint64(t / 10'000) - qint64(FileTimeTo1970 / 10'000);
}

// A name a folder may hold: no separator, no drive mark, nothing that climbs or stays.
bool plainName(const QString& name) {
    // "." and ".." would keep or climb out of the folder being built, so they are refused as
    // names.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Control characters, both separators and the drive colon are refused, so one name can never
    // become two levels or a drive.
    for (QChar c : name)
        if (c.unicode() < 0x20 || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
            c == QLatin1Char(':'))
            return false;
    return true;
}

// Maps "D:\Games\a.txt" with root "/r" to "/r/D/Games/a.txt", and "C:" alone to "/r/C". Empty
// result means refused.
QString pcPathOf(const QString& pcRoot, const QString& windowsPath) {
    const QString& p = windowsPath;
    // Only an ASCII letter followed by ':' counts as a drive. This keeps UNC paths ("\\server")
    // and relative paths out.
    if (p.size() < 2 || p[0].unicode() > 0x7F || !p[0].isLetter() || p[1] != QLatin1Char(':'))
        return {};
    const QString rest = p.mid(2);
    // "C:Games" names a folder relative to the drive's current one: no place of the PC's.
    if (!rest.isEmpty() && rest[0] != QLatin1Char('\\') && rest[0] != QLatin1Char('/'))
        return {};
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QString place = pcRoot + QLatin1Char('/') + p[0].toUpper();
    // Runs of separators collapse, because empty parts are skipped: "C:\\Games\" still gives
    // ".../C/Games".
    for (const QString& part : rest.split(separators, Qt::SkipEmptyParts)) {
        if (!plainName(part))
            return {};
        place += QLatin1Char('/') + part;
    }
    return place;
}

// Sets only the last-write time to the entry's FILETIME and leaves the access time as it is. A
// time of 0 is unknown and leaves the file untouched.
void setWritten(const QString& place, TFileTime t) {
    if (t == 0)
        return;
    const qint64 since1970 = qint64(t) - qint64(FileTimeTo1970);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = since1970 / 10'000'000;
    times[1].tv_nsec = long(since1970 % 10'000'000) * 100;
    // Times before 1970 give a negative remainder. For example, -5 units gives 0 s and -500 ns,
    // which is carried to -1 s and 999'999'500 ns.
    if (times[1].tv_nsec < 0) {
        times[1].tv_sec -= 1;
        times[1].tv_nsec += 1'000'000'000;
    }
    // The result is not checked: a failure leaves the time the write gave the file.
    utimensat(AT_FDCWD, QFile::encodeName(place).constData(), times, 0);
}

bool allZero(const QByteArray& bytes) {
    return std::all_of(bytes.cbegin(), bytes.cend(), [](char c) { return c == 0; });
}

} // namespace

QString placeOf(const QString& pcRoot, const TSyncDir& entry) {
    switch (entry.iType) {
    case stShortcut:
        return plainName(entry.localDir) ? pcRoot + QStringLiteral("/Desktop/") + entry.localDir +
                                               QStringLiteral(".lnk.txt")
                                         : QString();
    case stFile:
    case stFolder:
        return pcPathOf(pcRoot, entry.remoteDir);
    default:
        return {};
    }
}

// A shortcut's text is read only when it is at most MaxShortcutBytes. A larger one keeps empty
// content, so wants still asks for it unless its target is empty.
LocalItem lookAt(const QString& place, TSyncType type) {
    LocalItem item;
    const QFileInfo info(place);
    if (info.isDir()) {
        item.kind = LocalItem::Kind::Folder;
    } else if (info.isFile()) {
        item.kind = LocalItem::Kind::File;
        item.size = info.size();
        item.writtenMs = info.lastModified().toMSecsSinceEpoch();
        QFile file(place);
        if (type == stShortcut && item.size <= MaxShortcutBytes && file.open(QIODevice::ReadOnly))
            item.content = QString::fromUtf8(file.readAll());
    }
    return item;
}

bool wants(const TSyncDir& entry, const LocalItem& have) {
    using Kind = LocalItem::Kind;
    switch (entry.iType) {
    case stFolder:
        return have.kind != Kind::Folder;
    case stFile:
        // Sizes must match exactly, and the time is compared in milliseconds, the precision
        // lastModified reports.
        return have.kind != Kind::File || have.size != entry.iSize ||
               (entry.zaman != 0 && have.writtenMs != msOf(entry.zaman));
    case stShortcut:
        return have.kind != Kind::File || have.content != entry.remoteDir;
    default:
        return false;
    }
}

QString describe(const SyncReport& r) {
    QString line = QStringLiteral("sync %1: %2 listed, %3 wanted, %4 refused")
                       .arg(r.check ? QStringLiteral("check") : QStringLiteral("run"))
                       .arg(r.listed)
                       .arg(r.wanted)
                       .arg(r.refused);
    if (!r.check)
        line += QStringLiteral(", %1 files, %2 folders, %3 shortcuts, %4 bytes")
                    .arg(r.files)
                    .arg(r.folders)
                    .arg(r.shortcuts)
                    .arg(r.bytes);
    return line + (r.complete ? QStringLiteral(": complete")
                              : QStringLiteral(": broken off, %1").arg(r.problem));
}

PcSync::PcSync(const QHostAddress& from, const QString& key, const QString& pcRoot, QObject* parent)
    : QObject(parent), from_(from), key_(key), pcRoot_(QDir::cleanPath(pcRoot)) {
    // idle_ is restarted by every byte taken in pump and by the connection, so it measures silence
    // rather than total time.
    idle_.setSingleShot(true);
    idle_.setInterval(IdleLimitMs);
    connect(&idle_, &QTimer::timeout, this,
            [this] { finish(QStringLiteral("the server sent nothing for a minute")); });
    tick_.setInterval(RateTickMs);
    connect(&tick_, &QTimer::timeout, this, [this] {
        // At 50'000 B/s each tick adds 5'000, capped at 10'000, so a pause never saves up more
        // than two ticks. Very low rates still get 1 byte a tick.
        const qint64 share = std::max<qint64>(1, rate_ * RateTickMs / 1000);
        allowance_ = std::min(allowance_ + share, 2 * share);
        pump();
    });
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        TTransferRequest request;
        request.Key = ShortString<30>::fromText(key_);
        // The socket is already connected here, and the request header must go first on it. The
        // server answers with the options record that step expects in State::Options.
        request.Kind = quint8(report_.check ? TransferKind::SyncCheck : TransferKind::SyncRun);
        socket_.write(request.encode());
        state_ = State::Options;
        idle_.start();
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &PcSync::pump);
    connect(&socket_, &QTcpSocket::disconnected, this, [this] {
        // What arrived before the close still counts, whatever the rate.
        rate_ = 0;
        pump();
        // Closing is reached only after a check has sent its wanted list, so that close is the
        // normal end. A close in any other running state breaks the exchange off.
        if (state_ == State::Closing)
            finish();
        else if (running())
            finish(QStringLiteral("the server ended the exchange early"));
    });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A remote close is left to the disconnected handler, which first drains what is buffered.
        if (e != QAbstractSocket::RemoteHostClosedError && running())
            finish(socket_.errorString());
    });
}

PcSync::~PcSync() {
    // Drops the temporary file of a file still being received, so its place is never replaced.
    if (file_)
        file_->cancelWriting();
}

void PcSync::start(const QHostAddress& server, quint16 port, bool check, qint64 bytesPerSecond) {
    report_ = SyncReport{};
    report_.check = check;
    // Binding to the PC's own address, with any port, lets the server see the exchange as coming
    // from that PC.
    socket_.bind(from_, 0);
    // report_.check is set first, because setRate forces a check to rate 0.
    setRate(bytesPerSecond);
    if (rate_ > 0) {
        // The system holds little beyond what the rate lets through either, so that the
        // server waits for the PC.
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                                int(std::min<qint64>(readBuffer(), 1 << 20)));
    }
    state_ = State::Options; // running from now on; the header follows the connection
    idle_.start();
    socket_.connectToHost(server, port);
}

// For example, 8'000 B/s gives 4'096 and 1'000'000 B/s gives 250'000. Capping Qt's buffer makes
// the socket stop reading, so the flow control of TCP slows the server.
qint64 PcSync::readBuffer() const {
    return rate_ > 0 ? std::max<qint64>(4096, rate_ / 4) : 0; // 0: no limit
}

void PcSync::setRate(qint64 bytesPerSecond) {
    rate_ = report_.check ? 0 : std::max<qint64>(0, bytesPerSecond);
    socket_.setReadBufferSize(readBuffer());
    if (rate_ > 0) {
        tick_.start();
        return;
    }
    tick_.stop();
    // Deferred to the event loop: setRate is also called from start before anything has arrived.
    if (running())
        QTimer::singleShot(0, this, &PcSync::pump); // what waits in the socket is let through
}

void PcSync::pump() {
    for (;;) {
        if (!running())
            return;
        // Takes what is there, limited by the allowance when a rate is set. With the allowance
        // used up, take is 0 and the loop waits for the next tick.
        qint64 take = socket_.bytesAvailable();
        if (rate_ > 0)
            take = std::min(take, allowance_);
        if (take > 0) {
            in_ += socket_.read(take);
            if (rate_ > 0)
                allowance_ -= take;
            idle_.start();
        }
        // step returns false when in_ holds too little or the exchange ended, so every complete
        // record in in_ is taken before more is read.
        while (running() && step()) {
        }
        if (take <= 0)
            return;
    }
}

bool PcSync::step() {
    switch (state_) {
    case State::Options:
        if (in_.size() < SyncOpts::RecordSize)
            return false;
        // The options record is skipped unread; only its length matters to the PC.
        in_.remove(0, SyncOpts::RecordSize);
        state_ = State::ListLength;
        return true;
    case State::ListLength: {
        const auto length = readInt64(in_);
        // An empty result means fewer than 8 bytes have arrived yet.
        if (!length)
            return false;
        in_.remove(0, 8);
        if (!lengthAccepted(*length, MaxSyncListBytes)) {
            finish(QStringLiteral("the server announced a list of %1 bytes").arg(*length));
            return false;
        }
        listLeft_ = *length;
        state_ = State::List;
        return true;
    }
    case State::List: {
        // Returns true after the list is done: sendWanted moves to Entry, or to Closing, where
        // step returns false.
        if (listLeft_ == 0) {
            sendWanted();
            return true;
        }
        // The list length need not be a whole number of records. A shorter last piece is still
        // handed over as one entry.
        const qint64 n = std::min<qint64>(listLeft_, SyncDir::RecordSize);
        if (in_.size() < n)
            return false;
        takeListEntry(in_.first(n));
        in_.remove(0, n);
        listLeft_ -= n;
        return true;
    }
    case State::Entry: {
        if (in_.size() < SyncDir::RecordSize)
            return false;
        const QByteArray entry = in_.first(SyncDir::RecordSize);
        in_.remove(0, SyncDir::RecordSize);
        takeRunEntry(entry);
        return true;
    }
    case State::FileBytes: {
        // Bytes of a refused file are consumed and counted in report_.bytes but not written, so
        // the next entry still starts at the right byte.
        if (fileLeft_ > 0) {
            if (in_.isEmpty())
                return false;
            const qint64 n = std::min<qint64>(in_.size(), fileLeft_);
            if (file_)
                file_->write(in_.constData(), n);
            in_.remove(0, n);
            fileLeft_ -= n;
            report_.bytes += n;
            if (sinceProgress_.elapsed() >= 1000) {
                sinceProgress_.restart();
                Q_EMIT progress(total_, report_.bytes);
            }
        }
        // A zero-byte file ends here at once, without waiting for data.
        if (fileLeft_ == 0)
            endFile();
        return true;
    }
    default:
        return false;
    }
}

void PcSync::takeListEntry(const QByteArray& bytes) {
    // The server reads its list up to the first entry without the version mark; so does the PC.
    if (listEnded_ || !SyncDir::current(bytes)) {
        listEnded_ = true;
        return;
    }
    ++report_.listed;
    const TSyncDir entry = TSyncDir::decode(bytes);
    const QString place = placeOf(pcRoot_, entry);
    if (place.isEmpty()) {
        ++report_.refused;
        return;
    }
    if (!wants(entry, lookAt(place, entry.iType)))
        return;
    ++report_.wanted;
    wanted_ += bytes; // the entry as received: the server finds its file by it
    // Only files add to total_, the byte count progress is reported against.
    if (entry.iType == stFile)
        total_ += entry.iSize;
}

void PcSync::sendWanted() {
    // The length is sent first, then the wanted entries; an empty list is sent as length 0.
    socket_.write(int64Bytes(wanted_.size()) + wanted_);
    wanted_.clear();
    if (report_.check) {
        state_ = State::Closing;
        // The check ends when the close arrives: the disconnected handler sees Closing and
        // finishes as complete.
        socket_.disconnectFromHost();
        return;
    }
    state_ = State::Entry;
    sinceProgress_.start();
    Q_EMIT progress(total_, 0);
}

void PcSync::takeRunEntry(const QByteArray& bytes) {
    // An all-zero record ends the run; it can never be a real entry.
    if (allZero(bytes)) { // the end of the run
        Q_EMIT progress(total_, report_.bytes);
        finish();
        return;
    }
    const TSyncDir entry = TSyncDir::decode(bytes);
    const QString place = placeOf(pcRoot_, entry);
    switch (entry.iType) {
    case stFolder:
        if (!place.isEmpty() && QDir().mkpath(place))
            ++report_.folders;
        else
            ++report_.refused;
        return;
    case stShortcut: {
        // QSaveFile writes beside the place and renames only on commit, so a failure anywhere
        // leaves the old shortcut.
        QSaveFile shortcut(place);
        if (!place.isEmpty() && QDir().mkpath(QFileInfo(place).path()) &&
            shortcut.open(QIODevice::WriteOnly) && shortcut.write(entry.remoteDir.toUtf8()) >= 0 &&
            shortcut.commit())
            ++report_.shortcuts;
        else
            ++report_.refused;
        return;
    }
    case stFile:
        if (entry.iSize < 0) {
            finish(QStringLiteral("a file entry of %1 bytes").arg(entry.iSize));
            return;
        }
        // The file's bytes follow its entry whatever becomes of them: a refused one is read
        // and dropped.
        fileLeft_ = entry.iSize;
        fileWritten_ = entry.zaman;
        filePlace_ = place;
        if (!place.isEmpty() && QDir().mkpath(QFileInfo(place).path())) {
            file_ = std::make_unique<QSaveFile>(place);
            // A file that cannot be opened still has its bytes read. endFile then counts it as
            // refused.
            if (!file_->open(QIODevice::WriteOnly))
                file_.reset();
        }
        state_ = State::FileBytes;
        return;
    default:
        // Nothing tells how many bytes follow such an entry: the PC cannot read on.
        finish(QStringLiteral("an entry of kind %1").arg(int(entry.iType)));
        return;
    }
}

void PcSync::endFile() {
    // commit puts the finished file in its place. Setting its time afterwards gives the next check
    // the same millisecond that wants compares against.
    if (file_ && file_->commit()) {
        setWritten(filePlace_, fileWritten_);
        ++report_.files;
    } else {
        ++report_.refused;
    }
    file_.reset();
    state_ = State::Entry;
}

void PcSync::finish(const QString& problem) {
    // Called from timers, socket signals and step. The Done guard makes `finished` fire once.
    if (state_ == State::Done)
        return;
    state_ = State::Done;
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
    tick_.stop();
    idle_.stop();
    report_.complete = problem.isEmpty();
    report_.problem = problem;
    // A clean end lets queued bytes go out; a problem drops the connection at once.
    if (problem.isEmpty())
        socket_.disconnectFromHost();
    else
        socket_.abort();
    Q_EMIT finished(report_);
}

} // namespace lanora::clientsim
