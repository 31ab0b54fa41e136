#pragma once

#include "net/client_data.h"
#include "net/enums.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// The byte-level pieces of the TCP requests: the request header's key rule, length prefixes
// and the bounds on lengths a peer announces.
namespace lanora::net {

// What a request header asks for (its Kind byte).
enum class TransferKind : quint8 {
    Banner = 0,
    UpdateFile = 1,
    Restrictions = 2,
    Menu = 5,
    Upload = 6,
    FileByPath = 7,
    SyncCheck = 8,
    SyncRun = 9,
};

// The length prefix that answers "not available".
inline constexpr qint32 NotAvailable = -1;

// Lengths a peer announces are checked against these before anything is allocated.
inline constexpr qint64 MaxOrderBytes = qint64(1) << 20;
inline constexpr qint64 MaxSyncListBytes = qint64(256) << 20;
inline constexpr qint64 MaxDownloadBytes = qint64(512) << 20;

// The key of a raw request header against the server's key: the length byte and the
// characters must both match, so "KEY" with a length byte of 4 is another key.
bool requestKeyMatches(QByteArrayView header, const TCafeKey& serverKey);
TransferKind requestKind(QByteArrayView header);
// The Data area of a header read as zero-terminated ANSI text (the path of a file request).
QString requestPath(QByteArrayView header);

QByteArray lengthPrefix(qint32 length);
std::optional<qint32> readLengthPrefix(QByteArrayView bytes); // nothing when short
QByteArray int64Bytes(qint64 value);
std::optional<qint64> readInt64(QByteArrayView bytes); // nothing when short

// A length a peer announced, accepted when it lies in 0..max.
inline bool lengthAccepted(qint64 length, qint64 max) {
    return length >= 0 && length <= max;
}

// The 9-byte request that asks a client PC for a capture.
QByteArray downloadRequest(TThreadMode mode);

} // namespace lanora::net
