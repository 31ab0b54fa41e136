#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The members on the control channel: "member add", "member show", "member addtime" and
// "member collect". Passwords are taken but never answered or logged.
void addMemberCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
