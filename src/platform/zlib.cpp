/*
 * Wraps zlib's one-shot compressor and a bounded, chunked inflater for plain zlib streams.
 */
#include "platform/zlib.h"

#include <zlib.h>

namespace lanora::platform {

QByteArray zCompress(const QByteArray& data) {
    // compressBound gives the largest possible output, so compress2 never runs out of room. The
    // buffer is shrunk to the real size afterwards, and any failure gives an empty array.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size()),
                             Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK)
        return {};
    out.resize(qsizetype(size));
    return out;
}

std::optional<QByteArray> zInflate(const QByteArray& data, qsizetype maxOutput) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    QByteArray out;
    char chunk[16384];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    int rc = Z_OK;
    // Inflation proceeds 16 KiB at a time, and the total is checked before each append, so memory
    // never holds more than maxOutput. Bytes after the stream's end are ignored.
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            break;
        const qsizetype produced = qsizetype(sizeof chunk - zs.avail_out);
        if (out.size() + produced > maxOutput) {
            rc = Z_BUF_ERROR;
            break;
        }
        out.append(chunk, produced);
        if (rc == Z_OK && produced == 0 && zs.avail_in == 0) {
            rc = Z_DATA_ERROR; // truncated stream
            break;
        }
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

} // namespace lanora::platform
