#pragma once

#include <QString>

namespace lanora::test {

// A file the repository ships, such as "share/Data/receipt.rtf", in the source tree.
inline QString shippedFile(const char* relative) {
    return QStringLiteral(LANORA_SOURCE_DIR "/") + QString::fromUtf8(relative);
}

} // namespace lanora::test
