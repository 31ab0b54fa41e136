#pragma once

#include "net/enums.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>

// The two synchronisation blocks. The TCP channel sends the options block, reads back entries a
// PC asks for and refreshes one flag before sending an entry (SyncDir's accessors); the list
// builder and the stored folder definitions use the whole entry (TSyncDir).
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

// A FILETIME: 100-ns units since 1601-01-01 UTC.
using TFileTime = quint64;

// Windows attribute bits the list uses.
enum SyncAttribute : quint32 {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
};

// One synchronisation entry: a folder or shortcut definition the operator keeps, an entry of
// the list the PCs get, or an entry a PC asks for. The fields the server always leaves zero
// (the spare numbers, `info`, `iSum`, `quit`) are read and written back unchanged.
struct TSyncDir {
    static constexpr int RecordSize = SyncDir::RecordSize;
    static constexpr int PathUnits = 1024; // characters a path may hold, before its zero

    QString localDir;  // server path; a shortcut's display name
    QString remoteDir; // PC path; a stored shortcut's path relative to its folder
    qint64 iSize = 0;
    qint64 iSum = 0;
    TFileTime crzaman = 0; // creation
    TFileTime zaman = 0;   // last write
    quint32 file_attr = 0;
    bool quit = false;
    bool isFolder = false;
    TSyncType iType = stFile;
    bool bTerminate = false;
    bool bCreateShortcut = false;
    std::array<bool, 5> b{};
    std::array<quint32, 5> c{};
    std::array<qint64, 5> a{};
    std::array<qint32, 5> i{};
    QByteArray info; // short string, at most 255 bytes
    QString sum;     // the folder key, ASCII
    qint32 d_ver = 0;

    // Paths longer than PathUnits are cut; callers that must not send a cut path check first.
    QByteArray encode() const;
    // Missing bytes read as zero.
    static TSyncDir decode(QByteArrayView bytes);

    bool operator==(const TSyncDir&) const = default;
};
static_assert(SyncOpts::VersionAt + 4 == SyncOpts::RecordSize);

} // namespace lanora::net
