/*
 * Accepts a file as a PC update only when its version resource's FileDescription reads UPDATEFILE.
 */
#include "desk/update_file.h"

#include "desk/server_runtime.h"
#include "platform/version_resource.h"

namespace lanora::desk {

std::optional<QString> updateFileVersion(const QString& path) {
    const platform::TVersionObject version = platform::TVersionObject::read(path);
    if (version.FileDescription().toUpper() != QLatin1String("UPDATEFILE"))
        return std::nullopt;
    return version.FileVersion();
}

server::RemoteResult sendUpdate(ServerRuntime& runtime, const QString& path,
                                const sessions::TVornClient& pc, net::TSendMode mode) {
    // The TCP side is pointed at the file first, so the PCs fetch this path once they are told to
    // update.
    runtime.tcp().setUpdateFile(path);
    return runtime.remote().UpdateClient(pc, mode);
}

} // namespace lanora::desk
