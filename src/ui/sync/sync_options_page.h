#pragma once

#include "ui/options_context.h"

#include <QStringList>

namespace lanora::platform {
class Registry;
}

namespace lanora::ui {

// The host names of every PC the desk has seen (the map of MAC addresses to host names),
// each once, sorted.
QStringList knownHosts(platform::Registry& registry);

// The options page "Sync": whether synchronisation runs and for which computers, the log and
// the schedule. The computers chosen go to the draft's syncComputers.
OptionsPage syncOptionsPage(OptionsContext& context);

} // namespace lanora::ui
