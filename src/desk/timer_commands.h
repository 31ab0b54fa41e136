#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The standalone timers on the control channel: "timer start", "timer list", "timer order" and
// "timer pay".
void addTimerCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
