#pragma once

#include "ui/options_context.h"

namespace lanora::ui {

// "Operators": the accounts, the administrator and the levels. Unlike the other pages its
// buttons change the database at once, as each of them says.
OptionsPage operatorsPage(OptionsContext& context);

} // namespace lanora::ui
