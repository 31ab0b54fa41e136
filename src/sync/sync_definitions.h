#pragma once

#include "net/tcp_sync_records.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lanora::sync {

// A desktop shortcut the PCs create for a program inside a synchronised folder.
struct SyncShortcut {
    QString name;         // shown on the desktop
    QString relativePath; // below the folder, no leading separator
    bool operator==(const SyncShortcut&) const = default;
};

// A folder as the operator describes it in the folder dialog.
struct SyncFolderDraft {
    QString local;  // server folder
    QString remote; // PC folder
    bool createShortcut = false;
    QList<SyncShortcut> shortcuts; // only used with createShortcut
};

// The folders mirrored to the PCs ("Data/synclist.dat"): each folder definition (type 0)
// followed by its shortcut definitions (type 2), all linked by the folder's key.
class SyncDefinitions {
public:
    const QList<net::TSyncDir>& entries() const { return entries_; }
    // The folder definitions alone, in list order.
    QList<net::TSyncDir> folders() const;
    // The shortcut definitions of the folder with `key`, in list order.
    QList<SyncShortcut> shortcutsOf(const QString& key) const;

    // The index of the first definition with `key`; -1 when none.
    int FindSyncFolder(const QString& key) const;
    // Appends a copy of `entry`, unless it is a folder definition whose key is already there.
    bool AddSyncEntry(const net::TSyncDir& entry);
    // Removes the folder definition with `key` and its shortcut definitions.
    void DeleteSyncFolder(const QString& key);

    // The definitions of a folder of the dialog, paths given their separators; shortcuts only
    // when the draft asks for them.
    static net::TSyncDir folderDefinition(const SyncFolderDraft& draft);
    static net::TSyncDir shortcutDefinition(const QString& key, const SyncShortcut& shortcut);

    // Reads the entries back to back (a short last piece is zero-filled). A missing file is an
    // empty list; an unreadable one is an error. Keys are computed again from the folder
    // paths, and each shortcut definition takes the key of the folder definition before it,
    // so that lists written with an older, colliding key read correctly.
    bool load(const QString& path, QString* error = nullptr);
    // Writes all entries, replacing the file at once (no half-written list on a crash).
    bool save(const QString& path, QString* error = nullptr) const;

private:
    QList<net::TSyncDir> entries_;
};

// The computers the SyncOption choices 1 and 2 name ("Data/synsel.dat", one name a line).
QStringList loadSyncComputers(const QString& path);
bool saveSyncComputers(const QString& path, const QStringList& hosts, QString* error = nullptr);

} // namespace lanora::sync
