#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace lanora::lang {
class Localisation;
}
namespace lanora::settings {
class SettingsStore;
}

namespace lanora::desk {

// The command line's `--set NAME=VALUE` values, stored before the settings load. A language
// chosen there is selected at once (the settings hold it only for a first run). The reason
// when one is refused; the ones before it are stored.
std::optional<QString> applySettingAssignments(const QStringList& assignments,
                                               settings::SettingsStore& settings,
                                               lang::Localisation& localisation);

} // namespace lanora::desk
