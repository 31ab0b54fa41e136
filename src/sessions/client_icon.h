#pragma once

#include "net/client_state.h"

namespace lanora::sessions {

// The picture of a client PC in the monitoring view. A state with no icon of its own shows the
// icon of the same number (icRunningVariant, icPaused, icLoginPending and any unlisted state).
enum class TClientIcon : qint32 {
    icNew = -1,
    icRunning = 0, // unlimited play and pay
    icFree = 1,    // nothing owed
    icRunningVariant = 2,
    icLimited = 3, // more than 5 minutes left
    icUnreachable = 4,
    icPaused = 5,
    icHeld = 6, // free, an unfinished session can be taken up again
    icLoginPending = 7,
    icMember = 8,
    icForbiddenApp = 9,
    icLimitedEnding = 10, // 5 minutes or less left
    icOwed = 11,          // free, the session price is owed
    icUnreachableOwed = 12,
    icLoginOrdered = 13, // waiting for the PC to come up
};

// The icon of the same number as a state: what writing the state writes as the icon.
constexpr TClientIcon stateIcon(net::TClientState state) {
    return TClientIcon(qint32(state));
}

} // namespace lanora::sessions
