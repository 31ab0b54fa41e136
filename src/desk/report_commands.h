#pragma once

namespace lanora::desk {

class ChartRenderer;
class ControlCommands;
class DocumentPrinter;
class ServerRuntime;

// The cash book and the reports on the control channel: "cash in", "cash out" and
// "report transactions|cash|cafeteria|timers|summary". Reports cover business days and are
// read as the window reads them, with its rights: an operator limited to his own transactions
// gets only those of the current business day. printer renders the PDF format (none: no PDF);
// charts draws the summary's revenue charts (none: the summary without charts).
void addReportCommands(ControlCommands& table, ServerRuntime& runtime, DocumentPrinter* printer,
                       ChartRenderer* charts);

} // namespace lanora::desk
