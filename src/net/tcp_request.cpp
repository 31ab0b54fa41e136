/*
 * Reads the key, kind and path out of a raw TCP request header, and builds or reads the
 * little-endian 4- and 8-byte length values and the encoded download request. Header fields go
 * through WireReader, so bytes past a short header read as zero. Only the key check and the two
 * read functions refuse short input outright.
 */
#include "net/tcp_request.h"

#include "net/payloads.h"
#include "net/wire.h"

#include <QtEndian>

namespace lanora::net {

bool requestKeyMatches(QByteArrayView header, const TCafeKey& serverKey) {
    // A header shorter than one whole record can never match, whatever its first bytes hold.
    if (header.size() < TTransferRequest::RecordSize)
        return false;
    const QByteArrayView key = serverKey.bytes();
    // The length byte must equal the key size before the bytes after it are compared. For the key
    // "KEY", the byte at KeyAt must be 3 and the next three bytes must be "KEY".
    return quint8(header[TTransferRequest::KeyAt]) == key.size() &&
           header.sliced(TTransferRequest::KeyAt + 1, key.size()) == key;
}

TransferKind requestKind(QByteArrayView header) {
    return TransferKind(WireReader(header).get<quint8>(TTransferRequest::KindAt));
}

QString requestPath(QByteArrayView header) {
    return platform::fromAnsi(
        WireReader(header).zeroPadded(TTransferRequest::DataAt, CafeRecordSize));
}

QByteArray lengthPrefix(qint32 length) {
    WireWriter w(4);
    w.put<qint32>(0, length);
    return w.take();
}

std::optional<qint32> readLengthPrefix(QByteArrayView bytes) {
    if (bytes.size() < 4)
        return std::nullopt;
    return WireReader(bytes).get<qint32>(0);
}

QByteArray int64Bytes(qint64 value) {
    WireWriter w(8);
    w.put<qint64>(0, value);
    return w.take();
}

std::optional<qint64> readInt64(QByteArrayView bytes) {
    if (bytes.size() < 8)
        return std::nullopt;
    return WireReader(bytes).get<qint64>(0);
}

QByteArray downloadRequest(TThreadMode mode) {
    TTransferOffer request;
    request.Value = qint32(mode);
    return request.encode();
}

} // namespace lanora::net
