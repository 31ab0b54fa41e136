#pragma once

#include "platform/registry.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

namespace lanora::settings {

// Column widths of the list views and grids of a window, kept per window and control
// ("...\Settings\Windows\<form>\Lists\<control>": value "0", "1", ... = width in pixels).
enum class ColumnHost { List, Grid };

class ColumnWidths {
public:
    ColumnWidths(platform::Registry& registry, QString form);

    // The controls of the window that have stored widths.
    QStringList controls(ColumnHost host) const;
    // Stored widths of a control's columns, by column index; columns at or beyond
    // columnCount and values that are not widths are left out.
    QMap<int, int> restore(ColumnHost host, const QString& control, int columnCount) const;
    // Stores the width of every column of a control.
    bool save(ColumnHost host, const QString& control, const QVector<int>& widths);

private:
    QString key(ColumnHost host) const;
    platform::Registry& registry_;
    QString form_;
};

} // namespace lanora::settings
