#pragma once

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The banners on the control channel: "banner list", "banner add" and "banner remove", the
// Banners options page's list editor, for the administrator as the options are.
void addBannerCommands(ControlCommands& table, ServerRuntime& runtime);

} // namespace lanora::desk
