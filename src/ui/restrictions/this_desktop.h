#pragma once

#include "ui/restrictions/server_restrictions_dialog.h"

namespace lanora::ui {

// This machine's desktop: the flags its lockdown settings carry, applied when it has them.
DesktopEffect thisDesktop();

} // namespace lanora::ui
