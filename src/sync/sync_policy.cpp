/*
 * Decides whether one host may synchronise: the global switch first, then the option rule against
 * the case-sensitive computer list, then a minimum-version check.
 */
#include "sync/sync_policy.h"

#include "platform/version.h"

namespace lanora::sync {

bool SyncAllowed(bool enabled, int option, const QStringList& computers, const QString& host,
                 const QString& version) {
    if (!enabled)
        return false;
    // An option number outside the three known cases matches no branch and leaves this false, so
    // the host is refused.
    bool allowed = false;
    switch (SyncOption(option)) {
    case SyncOption::AllComputers:
        allowed = true;
        break;
    case SyncOption::SelectedComputers:
        allowed = computers.contains(host, Qt::CaseSensitive);
        break;
    case SyncOption::AllButSelected:
        allowed = !computers.contains(host, Qt::CaseSensitive);
        break;
    }
    if (allowed && !version.isEmpty() && platform::versionBelow(version, SyncSupportedVersion))
        return false;
    return allowed;
}

} // namespace lanora::sync
