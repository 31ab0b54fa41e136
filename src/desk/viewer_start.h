#pragma once

#include "net/payloads.h"
#include "platform/paths.h"

#include <QString>

namespace lanora::desk {

// The viewer programs of the desk's remote views. A PC that has started its side of a view
// ("Remote Management" or "Browse") names the plug-in it runs and the port it listens on; the
// desk then starts the matching viewer, which connects to that PC.
namespace viewers {
inline const QString RemoteServer = QStringLiteral("oremoteserver.dll");
inline const QString BrowserServer = QStringLiteral("brserver.dll");
} // namespace viewers

// The viewer program for a plug-in, in the program folder; empty for a plug-in we do not know.
QString viewerProgram(const platform::HomeFolder& home, const QString& plugin);

enum class ViewerStart {
    Started,
    NotStarted,    // the program is missing or would not run: ignored, as the PC expects nothing
    UnknownPlugin, // the desk shows "Unknown Plugin: " + the name
};

// Starts the viewer for `plugin` without waiting for it. Its command line holds the plug-in's
// name, the PC's address and the port; the key goes on its standard input (followed by a line
// end), because every local user can read a command line.
ViewerStart startViewer(const platform::HomeFolder& home, const net::TDllInfo& plugin,
                        const QString& key, const QString& pcIp);

} // namespace lanora::desk
