#pragma once

#include "net/restriction_record.h"
#include "platform/paths.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// The files that hold a restriction set: the one clients fetch, the operator's configuration
// files and plain application lists.
namespace lanora::net {

// "restrictions.dat": the record and its names. Replaced whole, since a client PC may be
// fetching it while the next set is written.
bool writeRestrictionFile(const platform::HomeFolder& home, const TRestrictionRecord& rec);

// A configuration file: the record, its names, then the file's total size (signed 32-bit,
// counting itself), which lets a cut or foreign file be told apart.
inline constexpr int ConfigTrailerSize = 4;
QByteArray encodeConfigFile(const TRestrictionRecord& rec);
// None for a file shorter than record and trailer or whose trailer is not its size; the
// caller shows "Invalid application list file" and keeps what it had.
std::optional<TRestrictionRecord> decodeConfigFile(QByteArrayView bytes);
bool writeConfigFile(const QString& path, const TRestrictionRecord& rec);
std::optional<TRestrictionRecord> readConfigFile(const QString& path);

// An application list: one program name per line. Read back trimmed, lower case, without
// empty lines or repeats, in file order.
QStringList parseAppList(const QByteArray& text);
std::optional<QStringList> readAppList(const QString& path);
bool writeAppList(const QString& path, const QStringList& names);

} // namespace lanora::net
