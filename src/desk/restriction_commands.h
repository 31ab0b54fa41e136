#pragma once

#include "net/restriction_record.h"

#include <QJsonObject>
#include <QString>

namespace lanora::desk {

class ControlCommands;
class ServerRuntime;

// The client restrictions and the forbidden words on the control channel: "restrictions show",
// "restrictions set", "restrictions send" and "badwords list|add|remove".
void addRestrictionCommands(ControlCommands& table, ServerRuntime& runtime);

// A restriction set as "restrictions show" answers it: per flag group the set flags (1-based
// index, policy name, caption), the drive lists by letter and "ALL", the reboot flag and the
// programs that alone may run.
QJsonObject describeRestrictions(const net::TRestrictionRecord& set);

// One FIELD VALUE pair of "restrictions set" applied to `set`: "ie.NAME", "cp.NAME" and
// "general.NAME" with 0 or 1, "hide" and "prevent" with drive letters, ALL or none, "reboot"
// with 0 or 1, "apps" with a comma-separated program list or none. Throws ControlError and
// leaves `set` as it was for an unknown field or a value the field cannot take.
void setRestrictionField(net::TRestrictionRecord& set, const QString& field, const QString& value);

} // namespace lanora::desk
