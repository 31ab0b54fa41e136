#pragma once

namespace lanora::desk {

class ControlCommands;
class DocumentPrinter;
class ServerRuntime;

// The tickets on the control channel: "ticket sell", "tickets bulk" and "tickets clean".
// printer prints the tickets and renders batches as PDF; without one nothing is printed.
void addTicketCommands(ControlCommands& table, ServerRuntime& runtime, DocumentPrinter* printer);

} // namespace lanora::desk
