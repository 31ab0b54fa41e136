/*
 * Checks and converts the two paths of a synchronised folder. folderRefusal resolves the local
 * folder and tests it in a fixed order: it must exist, must not be "/", a system folder or a
 * holding folder, and must not overlap the home folder; the remote path is tested last. It returns
 * the translated message of the first failed test. The separator helpers and remotePathOf produce
 * the PC paths that the sync list records.
 */
#include "sync/sync_folders.h"

#include "lang/translation_table.h"

#include <QFileInfo>

#include <array>

namespace lanora::sync {

namespace {

// Folders of the system, refused with everything below them.
constexpr std::array SystemFolders = {"/bin",   "/boot",  "/dev",    "/etc",  "/lib",
                                      "/lib32", "/lib64", "/libx32", "/proc", "/root",
                                      "/run",   "/sbin",  "/sys",    "/usr",  "/var"};
// Folders that only hold other people's or other programs' folders: refused themselves, while
// a folder below them is the operator's choice.
constexpr std::array HoldingFolders = {"/home", "/opt", "/srv", "/mnt", "/media", "/tmp"};

bool atOrBelow(const QString& path, const QString& folder) {
    // The added "/" keeps "/variety" from counting as below "/var".
    return path == folder || path.startsWith(folder + u'/');
}

QString canonical(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the absolute path is used and
    // a home not yet created still takes part in the comparison.
    return resolved.isEmpty() ? QFileInfo(path).absoluteFilePath() : resolved;
}

} // namespace

QString withLocalSeparator(const QString& path) {
    return path.endsWith(u'/') ? path : path + u'/';
}

QString withRemoteSeparator(const QString& path) {
    return path.endsWith(u'\\') ? path : path + u'\\';
}

QString folderRefusal(const QString& local, const QString& remote, const QString& home) {
    const QFileInfo info(local);
    if (local.isEmpty() || !info.isDir())
        return lang::tx("The folder does not exist.");
    // Links and ".." are resolved, so a link to /etc or "/srv/../etc" is checked as "/etc".
    const QString folder = info.canonicalFilePath();
    if (folder == u"/")
        return lang::tx("The root folder cannot be synchronised.");
    for (const char* system : SystemFolders) {
        if (atOrBelow(folder, QString::fromLatin1(system)))
            return lang::tx("System folders cannot be synchronised.");
    }
    for (const char* holding : HoldingFolders) {
        if (folder == QString::fromLatin1(holding))
            return lang::tx("This folder holds other folders of the system; choose a folder "
                            "inside it.");
    }
    // The home folder holds the database, the settings and the keys.
    const QString ownHome = canonical(home);
    // Both directions are tested: "/data/lanora/x" inside the home "/data/lanora", and "/data",
    // which holds it.
    if (atOrBelow(folder, ownHome) || atOrBelow(ownHome, folder))
        return lang::tx("The program's own folder cannot be synchronised.");
    // With its separator, "C:" becomes "C:\", 3 units, and is refused; "D:\a" becomes "D:\a\", 5
    // units, and is accepted.
    if (withRemoteSeparator(remote).size() < 4)
        return lang::tx("The folder on the PCs must be a folder below a drive, such as "
                        "C:\\Games\\.");
    return {};
}

QString remotePathOf(const QString& local, const QString& remote, const QString& path) {
    const QString root = withLocalSeparator(local);
    QString rest;
    // For local "/srv/games", remote "C:\Games" and path "/srv/games/x/y.exe", rest is "x/y.exe"
    // and the result is "C:\Games\x\y.exe".
    if (path.startsWith(root))
        rest = path.mid(root.size());
    else if (path + u'/' != root)
        return {};
    return withRemoteSeparator(remote) + rest.replace(u'/', u'\\');
}

QString folderName(const QString& folder) {
    QString path = folder;
    // The size check keeps a lone "/", which then yields an empty name.
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace lanora::sync
