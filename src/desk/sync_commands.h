#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// File synchronisation on the control channel: "sync folders", "sync add DIR [REMOTE]" (the
// PC folder defaulting to C:\ and the folder's name), "sync remove DIR", "sync analyze",
// "sync now [HOST...]", "sync stop [HOST]" and "sync status" (per PC: state, entries and
// bytes to go).
void addSyncCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
