#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The commands that control the PCs on the control channel: power, wake, message, url, run,
// sendfile, volume, terminate, update, freeze and shutdown-at. Each answers what it sent, or
// refuses with the reason the window would show.
void addRemoteCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
