#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The front desk's session commands on the control channel: login, prepaid, addtime, limit,
// unlimited, logout, pause, resume and relogin, each on one PC named by its host. A PC that
// is not in a state the command suits is refused with the reason, and nothing is sent.
void addSessionCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
