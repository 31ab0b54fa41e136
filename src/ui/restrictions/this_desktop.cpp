#include "ui/restrictions/this_desktop.h"

#include "restrictions/desktop_lockdown.h"

namespace lanora::ui {

DesktopEffect thisDesktop() {
    return {restrictions::hasDesktopEffect, [](const net::TRestrictionRecord& set) {
                // A desktop without the lockdown settings has nothing to apply them to.
                return !restrictions::DesktopLockdown::available() ||
                       restrictions::DesktopLockdown().apply(set);
            }};
}

} // namespace lanora::ui
