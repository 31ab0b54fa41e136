#include "settings/server_id.h"

#include <QRandomGenerator>

#include <cmath>

namespace lanora::settings {

namespace {
// 1970-01-01 as a day count since 1899-12-30.
constexpr double UnixEpochDays = 25569.0;
} // namespace

QString NewServerID(const platform::Clock& clock) {
    // The local time is counted as if it were UTC, so the number is the local wall clock.
    const qint64 seconds = qint64(std::floor((clock.now() - UnixEpochDays) * 86400.0 + 1e-6));
    const int random = int(QRandomGenerator::global()->bounded(100000, 999999));
    return QStringLiteral("%1-%2")
        .arg(QString::number(quint32(seconds), 16).toUpper().rightJustified(8, QLatin1Char('0')))
        .arg(random);
}

} // namespace lanora::settings
