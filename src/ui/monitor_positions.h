#pragma once

#include "platform/ini_file.h"

#include <QPoint>
#include <QString>

namespace lanora::ui {

// Where the operator placed each PC's icon in the freely arranged monitoring view: one
// section per host name with the icon's `Left` and `Top`. Kept in memory and written on
// save(), so the view can ask for a position as often as it lays its icons out.
class MonitorPositions {
public:
    explicit MonitorPositions(QString path); // reads the file when it exists

    bool has(const QString& host) const;
    // The stored position; a coordinate without a stored value keeps the one given.
    QPoint placed(const QString& host, QPoint current) const;
    void store(const QString& host, QPoint position);
    // False when the file cannot be written; the old file stays as it was.
    bool save() const;

private:
    platform::IniFile ini_;
};

} // namespace lanora::ui
