#pragma once

#include <QtGlobal>

namespace lanora::net {

// The state of a client PC. The PC reports it in every datagram and the saved session keeps
// it, so the values are fixed. A reported value may lie outside the list: the 32-bit type
// holds it as it came, and code that switches on it must have a default.
enum class TClientState : qint32 {
    csNew = -1,           // just listed, state not yet known
    csRunning = 0,        // a session is running
    csFree = 1,           // at the lock screen
    csRunningVariant = 2, // counts as running for logout and the foreground application
    csUnreachable = 4,    // silent, closed, or restored from the saved sessions
    csPaused = 5,         // the session is paused on the PC
    csLoginPending = 7,   // a login request from the PC or a re-login is pending
};

} // namespace lanora::net
