#pragma once

#include "net/enums.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The two synchronisation blocks as the TCP channel handles them: it sends the options block,
// reads back entries a PC asks for and refreshes one flag before sending an entry. The
// other fields belong to the list builder and are carried through untouched.
namespace lanora::net {

inline constexpr int SyncVersionMark = 1247;

struct SyncOpts {
    static constexpr int RecordSize = 2570;
    static constexpr int VersionAt = 2566;

    // Every field zero but the version mark, as the server always sends it.
    static QByteArray block();
};

struct SyncDir {
    static constexpr int RecordSize = 4742;
    static constexpr int LocalDirAt = 0, LocalDirUnits = 1025, IsFolderAt = 4137, TypeAt = 4138,
                         VersionAt = 4738;

    static QString localDir(QByteArrayView entry);
    static TSyncType type(QByteArrayView entry);
    static bool isFolder(QByteArrayView entry);
    // An entry of the list: complete and carrying the version mark.
    static bool current(QByteArrayView entry);
    static void setIsFolder(QByteArray& entry, bool folder);
};
static_assert(SyncDir::VersionAt + 4 == SyncDir::RecordSize);
static_assert(SyncOpts::VersionAt + 4 == SyncOpts::RecordSize);

} // namespace lanora::net
