#pragma once

#include <QString>

// The two paths of a synchronised folder: the folder on this server, a Linux path ending in
// "/", and the folder on the PCs, a Windows path ending in "\".
namespace lanora::sync {

QString withLocalSeparator(const QString& path);  // ends in "/"
QString withRemoteSeparator(const QString& path); // ends in "\"

// Why `local` may not be mirrored to the PCs, or why `remote` is no folder a PC can take;
// empty when both may be used. Refused: a local folder that does not exist; "/"; the system
// folders and everything below them; "/home" and the other folders that only hold other
// people's folders; the program's home folder `home`, anything inside it and any folder
// holding it (that would publish the database and the keys); a remote path shorter than
// four characters. Links are resolved before the checks.
QString folderRefusal(const QString& local, const QString& remote, const QString& home);

// The PC path of `path`, a path at or below the local folder `local`: the remote folder
// `remote` followed by the rest of `path` with "\" separators. Only the leading `local` is
// replaced, so a folder that repeats the root's name further down keeps it.
QString remotePathOf(const QString& local, const QString& remote, const QString& path);

// The last component of a folder path, for the folder list ("/srv/games/" -> "games").
QString folderName(const QString& folder);

} // namespace lanora::sync
