/*
 * Holds the sync definitions in memory, reads and writes them as fixed-size records, and keeps the
 * plain-text list of computers. A folder definition carries a key computed from its local path,
 * and its shortcut definitions point back to it by carrying the same key in `sum`. load decodes
 * the whole file into entries_, then gives every folder a freshly computed key and moves each
 * shortcut onto the fresh key of its folder. After that, shortcutsOf, FindSyncFolder and
 * DeleteSyncFolder can match by exact key. save and saveSyncComputers both go through writeWhole,
 * which replaces the target only once the new bytes are committed.
 */
#include "sync/sync_definitions.h"

#include "sync/folder_key.h"
#include "sync/sync_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lanora::sync {

using net::TSyncDir;

namespace {

bool isFolderDefinition(const TSyncDir& e) {
    return e.iType == net::stFile;
}
bool isShortcutDefinition(const TSyncDir& e) {
    return e.iType == net::stShortcut;
}

// The key lists written before the key covered the whole path: the digest of only the first
// half of the path's UTF-16LE bytes. Used only to find the folder an old shortcut belonged to.
QString halfKey(const QString& folder) {
    // Each UTF-16 unit is laid out low byte first, as in FolderKey, so the first half of these
    // bytes is what the older lists digested.
    QByteArray utf16le;
    utf16le.reserve(folder.size() * 2);
    for (const QChar c : folder) {
        utf16le.append(char(c.unicode() & 0xFF));
        utf16le.append(char(c.unicode() >> 8));
    }
    // first(size) keeps half of the 2*size bytes. For example, "/a/b/" and "/a/c/" are 5 units, 10
    // bytes; both digest the same 5 bytes (the "/", "a", "/" units' bytes) and so share a half
    // key.
    return QString::fromLatin1(
        QCryptographicHash::hash(utf16le.first(folder.size()), QCryptographicHash::Md5)
            .toHex()
            .toUpper());
}

// Stores the message only when the caller asked for one, and always returns false so callers can
// write `return fail(...)`.
bool fail(QString* error, const QString& text) {
    if (error)
        *error = text;
    return false;
}

// The lists live in the home's data folder, which a fresh home may not have yet.
bool writeWhole(const QString& path, const QByteArray& bytes, QString* error) {
    // Creates every missing folder on the way; if that does not succeed, opening the file below
    // reports the error.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, file.errorString());
    file.write(bytes);
    // A failed write makes commit fail too, and then the file already on disk stays as it was.
    if (!file.commit())
        return fail(error, file.errorString());
    return true;
}

} // namespace

QList<TSyncDir> SyncDefinitions::folders() const {
    QList<TSyncDir> result;
    for (const TSyncDir& e : entries_) {
        if (isFolderDefinition(e))
            result.append(e);
    }
    return result;
}

QList<SyncShortcut> SyncDefinitions::shortcutsOf(const QString& key) const {
    QList<SyncShortcut> result;
    for (const TSyncDir& e : entries_) {
        if (isShortcutDefinition(e) && e.sum == key)
            result.append({e.localDir, e.remoteDir});
    }
    return result;
}

// Compares keys of every type, so with shortcuts stored after their folder the first hit is the
// folder definition itself.
int SyncDefinitions::FindSyncFolder(const QString& key) const {
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entries_[i].sum == key)
            return int(i);
    }
    return -1;
}

// Shortcut definitions share their folder's key by design, so only folder definitions are held to
// one per key.
bool SyncDefinitions::AddSyncEntry(const TSyncDir& entry) {
    if (!isShortcutDefinition(entry) && FindSyncFolder(entry.sum) >= 0)
        return false;
    entries_.append(entry);
    return true;
}

void SyncDefinitions::DeleteSyncFolder(const QString& key) {
    // Removes every entry carrying the key: the folder definition and all shortcuts linked to it.
    entries_.removeIf([&](const TSyncDir& e) { return e.sum == key; });
}

TSyncDir SyncDefinitions::folderDefinition(const SyncFolderDraft& draft) {
    TSyncDir e;
    e.localDir = withLocalSeparator(draft.local);
    e.remoteDir = withRemoteSeparator(draft.remote);
    e.iType = net::stFile;
    // The key is taken after the separator is added, so "/srv/games" and "/srv/games/" give the
    // same key.
    e.sum = FolderKey(e.localDir);
    e.bCreateShortcut = draft.createShortcut;
    return e;
}

TSyncDir SyncDefinitions::shortcutDefinition(const QString& key, const SyncShortcut& shortcut) {
    TSyncDir e;
    e.localDir = shortcut.name;
    e.remoteDir = shortcut.relativePath;
    e.iType = net::stShortcut;
    e.sum = key;
    e.bCreateShortcut = true;
    return e;
}

bool SyncDefinitions::load(const QString& path, QString* error) {
    // Cleared first, so a read that fails leaves an empty list rather than stale entries.
    entries_.clear();
    QFile file(path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return fail(error, file.errorString());
    // Cuts the bytes into RecordSize pieces; a file of two and a half records yields three
    // entries.
    for (qsizetype at = 0; at < bytes.size(); at += TSyncDir::RecordSize)
        entries_.append(TSyncDir::decode(QByteArrayView(bytes).sliced(
            at, std::min<qsizetype>(TSyncDir::RecordSize, bytes.size() - at))));

    // Keys written by older versions may be shared by two folders of the same path length.
    // A shortcut keeps the folder its stored key names (preferring the folder it follows);
    // failing that, it belongs to the folder before it.
    QList<std::pair<QString, QString>> stored; // per folder: its stored key, its half key
    // Recomputed full-path keys, indexed in step with `stored` by the folder's position among the
    // folder definitions.
    QList<QString> fresh;
    for (const TSyncDir& e : std::as_const(entries_)) {
        if (isFolderDefinition(e)) {
            stored.append({e.sum, halfKey(e.localDir)});
            fresh.append(FolderKey(e.localDir));
        }
    }
    // A key names folder number `folder` if it is that folder's stored key, its half key or its
    // recomputed key.
    const auto names = [&](qsizetype folder, const QString& key) {
        return stored[folder].first == key || stored[folder].second == key || fresh[folder] == key;
    };
    // Index of the last folder definition seen so far; -1 until the first one.
    qsizetype folder = -1;
    for (TSyncDir& e : entries_) {
        if (isFolderDefinition(e)) {
            // Overwrites the stored key and advances `folder` to this definition's position in
            // `fresh`.
            e.sum = fresh[++folder];
            continue;
        }
        if (!isShortcutDefinition(e))
            continue;
        // First choice: the folder this shortcut follows, when the key names it.
        qsizetype owner = folder >= 0 && names(folder, e.sum) ? folder : -1;
        // Otherwise the first folder in list order that the key names; for the two folders traced
        // in halfKey, a half key alone would pick the earlier one here.
        for (qsizetype f = 0; owner < 0 && f < fresh.size(); ++f) {
            if (names(f, e.sum))
                owner = f;
        }
        // Last resort: the preceding folder. A shortcut before any folder keeps its stored key.
        if (owner < 0)
            owner = folder;
        if (owner >= 0)
            e.sum = fresh[owner];
    }
    return true;
}

bool SyncDefinitions::save(const QString& path, QString* error) const {
    QByteArray bytes;
    bytes.reserve(entries_.size() * TSyncDir::RecordSize);
    for (const TSyncDir& e : entries_)
        bytes.append(e.encode());
    return writeWhole(path, bytes, error);
}

// A missing or unreadable file gives an empty list. Blank lines are dropped, and trimming also
// removes a trailing "\r".
QStringList loadSyncComputers(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList hosts;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString host = line.trimmed();
        if (!host.isEmpty())
            hosts.append(host);
    }
    return hosts;
}

// Each host is followed by "\n", so an empty list writes an empty file.
bool saveSyncComputers(const QString& path, const QStringList& hosts, QString* error) {
    QString text;
    for (const QString& host : hosts)
        text += host + u'\n';
    return writeWhole(path, text.toUtf8(), error);
}

} // namespace lanora::sync
