#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// Print monitoring on the control channel: "print jobs" (the jobs waiting for an answer and
// whether the queue is watched), "print allow JOB", "print refuse JOB" and, for the
// administrator, "print monitor on|off".
void addPrintCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
