#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The commands that control the PCs on the control channel: power, wake, capture, url, run,
// sendfile, volume, terminate, update, freeze, shutdown-at and clientadmin ("message" is the
// server's own).
// Each answers what it sent, or refuses with the reason the window would show.
void addRemoteCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
