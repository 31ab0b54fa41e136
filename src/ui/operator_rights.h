#pragma once

#include "operators/cashier.h"

#include <QAction>
#include <QList>
#include <QTabWidget>

#include <utility>
#include <vector>

namespace lanora::ui {

// The controls of the main window that an operator's level shows or hides. Pages and items
// the window does not have (yet) are left empty and skipped.
struct OperatorControls {
    // Seen by the administrator alone: "Options...", "Restrictions...".
    QList<QAction*> adminOnly;
    // The main page control and its pages by window flag ("Monitoring" .. "System Log").
    QTabWidget* pages = nullptr;
    std::vector<std::pair<operators::Window, QWidget*>> pageWidgets;
    // The full "Reporting" menu and the limited one with the operator's own transactions.
    QAction* fullReporting = nullptr;
    QAction* limitedReporting = nullptr;
    // Menus and items hidden by one window flag each ("View", "Tools", "Help", ...).
    std::vector<std::pair<operators::Window, QAction*>> windowItems;
};

// Which "Reporting" menu an operator sees: the administrator the full one; anyone else the
// full one unless "Check all reports" is denied, and the limited one only in its place when
// neither the window flag "Reporting" nor "Transactions Report" takes it away.
bool fullReportingVisible(const operators::TCashier& cashier);
bool limitedReportingVisible(const operators::TCashier& cashier);

// Shows and hides the window's controls for the operator, then selects the first visible
// page. The client menu reads the rights each time it opens.
void ApplyOperatorRights(const operators::TCashier& cashier, OperatorControls& controls);

} // namespace lanora::ui
