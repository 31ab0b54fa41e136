#pragma once

#include <QString>

namespace lanora::platform {

// Client version texts are compared as text, character by character by code value, never
// as numbers: "4.0.40" > "4.0.37", "3.3" < "3.3.09", "10.0" < "2.1.28 se".
inline int compareVersions(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseSensitive);
}
inline bool versionBelow(const QString& v, const QString& than) {
    return compareVersions(v, than) < 0;
}
inline bool versionAbove(const QString& v, const QString& than) {
    return compareVersions(v, than) > 0;
}
inline bool versionAtLeast(const QString& v, const QString& than) {
    return compareVersions(v, than) >= 0;
}
inline bool versionAtMost(const QString& v, const QString& than) {
    return compareVersions(v, than) <= 0;
}

} // namespace lanora::platform
