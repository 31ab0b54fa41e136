#pragma once

#include "net/restriction_record.h"
#include "platform/registry.h"

#include <QString>
#include <QStringList>

// Keeps a restriction set as the policy values it stands for, in the program's own registry
// below a key of its own: applying writes every flag's value, reading builds the set again.
// Nothing outside that key is ever touched; on this desktop the shell policies have no effect,
// so the store is the record of what a set means, not a way to lock down the server PC.
namespace lanora::restrictions {

class PolicyStore {
public:
    explicit PolicyStore(platform::Registry& registry,
                         QString base = platform::ServerKey + QStringLiteral("\\Policies"));

    // Writes the groups in the order General, Internet Explorer, Control Panel, drives, as one
    // change. The reboot flag is no policy and is not kept.
    bool apply(const net::TRestrictionRecord& set);
    // Missing values leave a flag clear; values of another type are skipped.
    net::TRestrictionRecord read() const;
    // What the program does once at start: it never starts under a run-only list, so a list
    // left behind by an earlier run cannot lock the operator out. The flags stay as they are.
    bool dropRunOnlyList();

private:
    platform::Registry& registry_;
    QString base_;

    QString path(QLatin1StringView key) const;
};

// The program list as it is applied: the given names, and when there are any, the running
// program's own file name and, for the client program, its guard, so a run-only list can
// never lock out the program that wrote it. Names are file names without a path, lower case.
QStringList runOnlyList(const QStringList& apps, const QString& ownFileName);

// The set with its program list replaced by runOnlyList(); an empty list clears the
// application restriction.
void setAppList(net::TRestrictionRecord& set, const QStringList& apps, const QString& ownFileName);

} // namespace lanora::restrictions
