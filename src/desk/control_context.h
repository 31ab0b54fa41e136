#pragma once

#include "desk/control_commands.h"

#include <QString>

namespace lanora::desk {

class ServerRuntime;

// Who a control request acts as when it names no operator: the operator logged in at the
// window; headless, where nobody logs in, the administrator while no login is asked (the
// desk's operator of the runtime) and nobody when one is, so that every request must name its
// operator.
QString deskOperator(ServerRuntime& runtime, bool window);

// The running server as the control channel sees it, with its requests acting as operators.
ControlContext controlContext(ServerRuntime& runtime, bool window);

} // namespace lanora::desk
