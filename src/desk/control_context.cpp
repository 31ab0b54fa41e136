/*
 * Builds the ControlContext that connects control requests to a running ServerRuntime. The context
 * can change which operator the runtime acts as, and adds the print monitor and database watch to
 * the status. Its lambdas hold the runtime by reference, so the context must not outlive it.
 */
#include "desk/control_context.h"

#include "desk/database_watch.h"
#include "desk/print_desk.h"
#include "desk/server_runtime.h"

#include <QJsonObject>

namespace lanora::desk {

QString deskOperator(ServerRuntime& runtime, bool window) {
    // Outside the window with DRDWay set the answer is empty, so every request has to name its
    // operator.
    if (!window && runtime.settingsStore().view().DRDWay)
        return {};
    return runtime.operatorName();
}

ControlContext controlContext(ServerRuntime& runtime, bool window) {
    ControlContext context{runtime.hub(), runtime.settingsStore(), runtime.database(),
                           runtime.clock()};
    context.branch = runtime.branch();
    context.deskOperator = [&runtime, window] { return deskOperator(runtime, window); };
    context.actAs = [&runtime](const QString& name) {
        QString before = runtime.operatorName();
        runtime.setOperatorName(name);
        return before;
    };
    context.moreStatus = [&runtime] {
        return QJsonObject{{QStringLiteral("printMonitor"), printMonitorStatus(runtime)},
                           {QStringLiteral("database"), runtime.databaseWatch().status()}};
    };
    return context;
}

} // namespace lanora::desk
