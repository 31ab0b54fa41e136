#include "ui/monitor_positions.h"

#include <algorithm>

namespace lanora::ui {

namespace {

const QString Left = QStringLiteral("Left");
const QString Top = QStringLiteral("Top");
// The largest size a widget may have: a damaged file must not push an icon past it.
constexpr qint64 Farthest = (1 << 24) - 1;

int coordinate(qint64 value) {
    return int(std::clamp(value, -Farthest, Farthest));
}

} // namespace

MonitorPositions::MonitorPositions(QString path) : ini_(std::move(path)) {}

bool MonitorPositions::has(const QString& host) const {
    return ini_.hasSection(host);
}

QPoint MonitorPositions::placed(const QString& host, QPoint current) const {
    return {coordinate(ini_.readInteger(host, Left, current.x())),
            coordinate(ini_.readInteger(host, Top, current.y()))};
}

void MonitorPositions::store(const QString& host, QPoint position) {
    ini_.writeInteger(host, Left, position.x());
    ini_.writeInteger(host, Top, position.y());
}

bool MonitorPositions::save() const {
    return ini_.save();
}

} // namespace lanora::ui
