#pragma once

#include "net/enums.h"
#include "server/remote_control.h"

#include <QString>

#include <optional>

namespace lanora::sessions {
class TVornClient;
} // namespace lanora::sessions

namespace lanora::desk {

class ServerRuntime;

inline const QString InvalidUpdateFile = QStringLiteral("You have selected an invalid Update File");
inline const QString UpdateQuestion = QStringLiteral("Are you sure to update selected Clients?");

// The version of an update file for the PCs; nothing when the file does not say it is one
// (its FileDescription is "UPDATEFILE" in any letter case). The PCs run what they are sent,
// so no other file goes out as an update.
std::optional<QString> updateFileVersion(const QString& path);

// The PCs are told to fetch `path`, a file updateFileVersion accepted, as their update: `pc`
// (smSelected) or the mode's group.
server::RemoteResult sendUpdate(ServerRuntime& runtime, const QString& path,
                                const sessions::TVornClient& pc, net::TSendMode mode);

} // namespace lanora::desk
