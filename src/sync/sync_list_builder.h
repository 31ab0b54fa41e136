#pragma once

#include "net/tcp_sync_records.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

namespace lanora::server {
class SyncListFile;
}

namespace lanora::sync {

// What a build of the list wrote and what it left out.
struct SyncListSummary {
    static constexpr int MaxSkippedLines = 100;

    qint64 entries = 0;
    qint64 bytes = 0;    // the sizes of all entries: 0 means there is nothing to send
    QStringList skipped; // "path: reason", the first MaxSkippedLines of them
    qint64 skippedCount = 0;
    QString error; // why the walk ended early; empty when it did not
};

// Writes the list of every folder definition of `definitions` whose server folder exists:
// first every folder below it at every depth, then every file, then its shortcuts, each a
// current TSyncDir entry (version mark set) whose remote path is formed by remotePathOf().
// Left out, each counted and named in `skipped`: links that lead outside the folder (a link
// inside it is taken as what it points to, and no folder is walked twice), names a PC cannot
// hold, a name that is only a letter-case variant of an earlier one in the same folder (names
// are taken in code order, so the choice is stable), paths too long for an entry, and folders
// that cannot be read (the walk goes on). The reasons in `skipped` are English and untranslated.
// A write error on `out` ends the walk with `error`. Memory does not grow with the number of
// files.
SyncListSummary writeSyncList(const QList<net::TSyncDir>& definitions, bool terminate,
                              QIODevice& out);

// Builds the shared list on a worker thread (one build at a time) into a side file, then
// swaps it in under the list's lock, so that a transfer always copies a whole list and the
// server never waits for the walk.
class SyncListBuilder : public QObject {
    Q_OBJECT
public:
    explicit SyncListBuilder(server::SyncListFile& list, QObject* parent = nullptr);
    ~SyncListBuilder() override; // waits for a running build

    bool running() const;
    // False when a build is still running. `ready` follows in this object's thread, also
    // when the walk failed (with the entries written so far).
    bool start(QList<net::TSyncDir> definitions, bool terminate, bool selectedOnly, bool check);

Q_SIGNALS:
    void ready(const lanora::sync::SyncListSummary& summary, bool selectedOnly, bool check);

private:
    struct Worker;
    server::SyncListFile& list_;
    std::unique_ptr<Worker> worker_;
};

} // namespace lanora::sync

Q_DECLARE_METATYPE(lanora::sync::SyncListSummary)
