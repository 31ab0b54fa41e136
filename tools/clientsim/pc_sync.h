#pragma once

#include "net/tcp_sync_records.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaType>
#include <QObject>
#include <QSaveFile>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

// A PC's part in file synchronisation: it keeps the server's folders in a folder of its own
// (DIR/<host>/, the PC path "C:\Games\a.txt" kept as DIR/<host>/C/Games/a.txt), compares the
// server's list with what it has, asks for what differs and, in a run, writes what arrives.
namespace lanora::clientsim {

// Where the PC keeps what `entry` names, below its own folder `pcRoot`: a file or folder at
// its PC path, a shortcut as "Desktop/<name>.lnk.txt" holding its target. Empty when the PC
// refuses the entry: a PC path without a drive ("Games\a.txt", "\\server\share", "C:Games"),
// with "." or ".." among its folders or a ":" inside one, a shortcut name that is no plain
// name, or any other kind of entry. Whatever the server sends, nothing lands outside `pcRoot`.
QString placeOf(const QString& pcRoot, const net::TSyncDir& entry);

// What the PC has at a place.
struct LocalItem {
    enum class Kind { Missing, File, Folder };
    Kind kind = Kind::Missing;
    qint64 size = 0;
    qint64 writtenMs = 0; // last write, ms since 1970 (UTC)
    QString content;      // a shortcut file's target
};
LocalItem lookAt(const QString& place, net::TSyncType type);

// The PC's comparison: a folder is wanted when it is missing; a file when it is missing or
// differs in size or in its last-write time (to the millisecond, what the PC can keep; a
// time of 0 is unknown and not compared); a shortcut when its file is missing or names
// another target.
bool wants(const net::TSyncDir& entry, const LocalItem& have);

// What one exchange came to.
struct SyncReport {
    bool check = true;
    int listed = 0;  // entries of the server's list
    int wanted = 0;  // entries the PC asked for
    int refused = 0; // entries the PC would not place (see placeOf)
    int files = 0;   // written in a run
    int folders = 0;
    int shortcuts = 0;
    qint64 bytes = 0;      // file bytes received in a run
    bool complete = false; // the exchange ran to its end
    QString problem;       // why not
};
// One line for the simulator's output: "sync run: 12 listed, 3 wanted, 0 refused, 2 files,
// 1 folders, 0 shortcuts, 4096 bytes: complete" (a check stops after "refused").
QString describe(const SyncReport& report);

// One synchronisation exchange of a PC with the server, from the PC's own address, on the
// event loop. A run that is broken off leaves no half-written file behind: each file is
// written beside its place and takes it only when all of its bytes arrived.
class PcSync : public QObject {
    Q_OBJECT
public:
    PcSync(const QHostAddress& from, const QString& key, const QString& pcRoot,
           QObject* parent = nullptr);
    ~PcSync() override;

    // A check (request kind 8) or a run (kind 9) with the server at `server`:`port`; a run
    // takes at most `bytesPerSecond` (0: as fast as it comes). `finished` follows once.
    void start(const QHostAddress& server, quint16 port, bool check, qint64 bytesPerSecond = 0);
    bool running() const { return state_ != State::Idle && state_ != State::Done; }
    // A run's rate from now on (checks are never slowed).
    void setRate(qint64 bytesPerSecond);

Q_SIGNALS:
    // File bytes of the run: `total` wanted, `received` so far; about once a second.
    void progress(qint64 total, qint64 received);
    void finished(const lanora::clientsim::SyncReport& report);

private:
    enum class State { Idle, Options, ListLength, List, Closing, Entry, FileBytes, Done };

    qint64 readBuffer() const;
    void pump();
    bool step();
    void takeListEntry(const QByteArray& bytes);
    void sendWanted();
    void takeRunEntry(const QByteArray& bytes);
    void endFile();
    void finish(const QString& problem = {});

    QHostAddress from_;
    QString key_;
    QString pcRoot_;
    QTcpSocket socket_;
    QTimer tick_;   // hands out the rate's allowance
    QTimer idle_;   // a server that sends nothing for long ends the exchange
    QByteArray in_; // received, not yet taken
    State state_ = State::Idle;
    SyncReport report_;
    qint64 rate_ = 0;
    qint64 allowance_ = 0;
    qint64 listLeft_ = 0;
    bool listEnded_ = false; // an entry without the version mark ends the list
    QByteArray wanted_;
    qint64 total_ = 0;
    // The file being received.
    qint64 fileLeft_ = 0;
    net::TFileTime fileWritten_ = 0;
    QString filePlace_;
    std::unique_ptr<QSaveFile> file_;
    QElapsedTimer sinceProgress_;
};

} // namespace lanora::clientsim

Q_DECLARE_METATYPE(lanora::clientsim::SyncReport)
