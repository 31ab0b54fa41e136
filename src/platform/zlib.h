#pragma once

#include <QByteArray>

#include <optional>

namespace lanora::platform {

// A zlib stream (header, deflate data, Adler-32) at the default level. Not qCompress: that
// adds a length prefix no peer expects.
QByteArray zCompress(const QByteArray& data);

// Inflates a complete zlib stream. Gives nothing when the bytes are not a valid stream, or
// when the output would exceed maxOutput bytes: a small compressed bomb never makes the
// program allocate more than the caller allows.
std::optional<QByteArray> zInflate(const QByteArray& data, qsizetype maxOutput);

} // namespace lanora::platform
