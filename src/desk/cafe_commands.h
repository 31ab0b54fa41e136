#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The cafeteria on the control channel: "cafe ..." (the catalogue), "order", "orders ..."
// (the order book and the orders the PCs send) and "queue ..." (the waiting queue).
void addCafeCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
