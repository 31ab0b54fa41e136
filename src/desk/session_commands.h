#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The front desk's session commands on the control channel: login, prepaid, custom, addtime,
// limit, unlimited (also convert), continue, starttime, logout, pause, resume, relogin, pay,
// cancelpay, and changepc, switch and transfer between two PCs named by their hosts. A PC that
// is not in a state the command suits is refused with the reason, and nothing is sent.
void addSessionCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
