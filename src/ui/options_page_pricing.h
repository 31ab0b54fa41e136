#pragma once

#include "ui/options_context.h"

#include <QList>

namespace lanora::ui {

// "Pricing" and its pages: prices, packages, custom tariffs, timer definitions, the weekday
// and hour-of-day discount tables and the quick-time buttons.
QList<OptionsPage> pricingPages(OptionsContext& context);

} // namespace lanora::ui
