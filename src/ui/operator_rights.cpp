/*
 * Maps an operator's rights onto main-window controls. The admin flag gates the admin-only
 * actions, report access picks the Reporting menu, and hidden window flags hide tabs and menu
 * items. The tab control then moves to its first visible page.
 */
#include "ui/operator_rights.h"

#include "desk/reports.h"

namespace lanora::ui {

bool fullReportingVisible(const operators::TCashier& cashier) {
    return desk::reportAccess(&cashier) == desk::ReportAccess::Full;
}

bool limitedReportingVisible(const operators::TCashier& cashier) {
    return desk::reportAccess(&cashier) == desk::ReportAccess::OwnRows;
}

void ApplyOperatorRights(const operators::TCashier& cashier, OperatorControls& controls) {
    for (QAction* action : controls.adminOnly)
        action->setVisible(cashier.Admin());

    if (controls.pages) {
        for (const auto& [flag, widget] : controls.pageWidgets) {
            const int index = controls.pages->indexOf(widget);
            // A page widget that is not in the tab control gives -1 and is skipped.
            if (index >= 0)
                controls.pages->setTabVisible(index, !cashier.Hidden(flag));
        }
    }

    if (controls.fullReporting)
        controls.fullReporting->setVisible(fullReportingVisible(cashier));
    if (controls.limitedReporting)
        controls.limitedReporting->setVisible(limitedReportingVisible(cashier));

    for (const auto& [flag, action] : controls.windowItems)
        action->setVisible(!cashier.Hidden(flag));

    // This runs after the tabs are hidden. When no tab is visible, the current index stays as it
    // was.
    if (controls.pages) {
        for (int i = 0; i < controls.pages->count(); ++i) {
            if (controls.pages->isTabVisible(i)) {
                controls.pages->setCurrentIndex(i);
                return;
            }
        }
    }
}

} // namespace lanora::ui
