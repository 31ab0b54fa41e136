#pragma once

#include <QString>

namespace lanora::sync {

// The key that names a synchronised folder and links its shortcuts to it: the MD5 digest of
// the folder path's whole UTF-16LE text (the path with its trailing separator), as 32
// upper-case hexadecimal digits.
QString FolderKey(const QString& folder);

} // namespace lanora::sync
