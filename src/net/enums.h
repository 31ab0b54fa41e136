#pragma once

#include <QtGlobal>

// The shared enumerations of the wire records. Each takes one byte on the wire (the value's
// position from 0). A received byte may hold a value outside the list; the fixed underlying
// type keeps such a value well-defined, and code that switches on it must have a default.
namespace lanora::net {

// Which clients a send addresses; the send path resolves it against the client list.
enum TSendMode : quint8 {
    smSelected, // the one client whose address the caller gives
    smAll,      // every client in the list; for cmPing the multicast group
    smIdle,     // clients at the lock screen (csFree)
    smOnline,   // clients in use (csRunning or csRunningVariant)
    smServer,   // set by a client on every datagram it sends to the server
};

enum TAccountType : quint8 {
    atNull,          // no session
    atAnonymous,     // open session billed by time
    atPrePaid,       // prepaid time
    atMember,        // member account
    atGame,          // game price
    atPrePaidGame,   // prepaid at game price
    atCustom,        // custom price list
    atCustomPrepaid, // custom price list, prepaid
    atAnonLimited,   // open session with a time limit
};

enum TPaymentType : quint8 { ptPrepaid, ptPlayPay };

enum TPricingType : quint8 { poStandard, poMember, poFree, poCustom };

enum TPauseMode : quint8 { pmPause, pmResume };

// What a TCP download fetches from a client.
enum TThreadMode : quint8 {
    tmScreen,
    tmApplist,
    tmRestrictions,
    tmThumbail, // the older thumbnail form, spelled as the peers know it
    tmPortInfo,
    tmVisited,
    tmSysInfo, // never downloaded
    tmSoftwareList,
    tmWebCam,
    tmThumbnail,
    tmDir,
};

enum TSyncType : quint8 { stFile, stFolder, stShortcut, stReg, stURL, stCMD };

} // namespace lanora::net
