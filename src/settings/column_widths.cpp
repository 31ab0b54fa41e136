/*
 * Maps a window's column widths onto registry keys under the local-machine root. key() builds the
 * path for a form and a host kind, and controls() lists the controls stored under that path.
 * restore() reads one control's widths back as a column-to-width map, and save() writes them as
 * DWORD values named by column index inside one registry batch.
 */
#include "settings/column_widths.h"

#include "settings/setting_table.h"

namespace lanora::settings {

using platform::RegRoot;

ColumnWidths::ColumnWidths(platform::Registry& registry, QString form)
    : registry_(registry), form_(std::move(form)) {}

QString ColumnWidths::key(ColumnHost host) const {
    // For form "Main" and a grid this is SettingsKey followed by "\Windows\Main\Grids".
    return SettingsKey + QStringLiteral("\\Windows\\") + form_ +
           (host == ColumnHost::List ? QStringLiteral("\\Lists") : QStringLiteral("\\Grids"));
}

QStringList ColumnWidths::controls(ColumnHost host) const {
    return registry_.subKeys(RegRoot::LocalMachine, key(host));
}

QMap<int, int> ColumnWidths::restore(ColumnHost host, const QString& control,
                                     int columnCount) const {
    const QString k = key(host) + QLatin1Char('\\') + control;
    QMap<int, int> widths;
    for (const QString& name : registry_.valueNames(RegRoot::LocalMachine, k)) {
        bool ok = false;
        const int column = name.toInt(&ok, 10);
        // A name must be a decimal column index inside the current column count; with columnCount
        // 4, both "4" and "x" are skipped.
        if (!ok || column < 0 || column >= columnCount)
            continue;
        // A width stored with another type is skipped: a window must still open.
        if (registry_.valueType(RegRoot::LocalMachine, k, name) != platform::RegType::DWord)
            continue;
        if (const auto width = registry_.readDWord(RegRoot::LocalMachine, k, name))
            widths.insert(column, int(qint32(*width)));
    }
    return widths;
}

bool ColumnWidths::save(ColumnHost host, const QString& control, const QVector<int>& widths) {
    const QString k = key(host) + QLatin1Char('\\') + control;
    platform::Registry::Batch batch(registry_);
    for (int i = 0; i < widths.size(); ++i)
        if (!registry_.writeDWord(RegRoot::LocalMachine, k, QString::number(i), quint32(widths[i])))
            return false;
    // The commit is reached only after every column's write succeeded.
    return batch.commit();
}

} // namespace lanora::settings
