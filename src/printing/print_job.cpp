/*
 * Job keys as text, and the machine name within a job's host.
 */
#include "printing/print_job.h"

namespace lanora::printing {

QString JobKey::text() const {
    return QStringLiteral("%1/%2/%3").arg(printer).arg(id).arg(created);
}

QString jobMachine(const QString& host) {
    // Two backslashes alone stay as they are.
    if (host.size() > 2 && host.startsWith(QLatin1String("\\\\")))
        return host.mid(2);
    return host;
}

} // namespace lanora::printing
