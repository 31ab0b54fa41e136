#pragma once

#include <QString>

namespace lanora::net {

// Every command of the protocol; the value is the command byte of the datagram. The values
// are the wire format and must never be renumbered.
enum TCafeCommand : quint8 {
    cmLoginRequest = 0,
    cmLogin = 1,
    cmLogout = 2,
    cmLogoutRequest = 3,
    cmScreen = 4,
    cmAppList = 5,
    cmPing = 6,
    cmMessage = 7,
    cmShutdown = 8,
    cmReboot = 9,
    cmReject = 10,
    cmStatus = 11,
    cmUrl = 12,
    cmClose = 13,
    cmAppTerminate = 14,
    cmAppTerminateAll = 15,
    cmAddTime = 16,
    cmPause = 17,
    cmPayment = 18,
    cmBanner = 19,
    cmSendFile = 20,
    cmUpdate = 21,
    cmBusy = 22,
    cmSynchronizeServer = 23,
    cmOnline = 24,
    cmGetRestriction = 25,
    cmSendRestriction = 26,
    cmWeb = 27,
    cmPlugin = 28,
    cmSetLimited = 29,
    cmSetZero = 30,
    cmAdminInfo = 31,
    cmRules = 32,
    cmOrders = 33,
    cmSetVolume = 34,
    cmGetVolume = 35,
    cmThumbail = 36,
    cmLogOff = 37,
    cmTerminateRunning = 38,
    cmChange = 39,
    cmChangePass = 40,
    cmVisited = 41,
    cmSocketInfo = 42,
    cmClearVisitedWeb = 43,
    cmSysInfo = 44,
    cmBwWarn = 45,
    cmSoftwareList = 46,
    cmRequestForLogin = 47,
    cmTerminateActive = 48,
    cmNull = 49,
    cmUpdateInfo = 50,
    cmUpdateTerminate = 51,
    cmUsbPlugin = 52,
    cmUsbPlugOut = 53,
    cmWebCamReq = 54,
    cmUSBProtect = 55,
    cmSetUnLimited = 56,
    cmShutdownDisabled = 57,
    cmShutdownEnabled = 58,
    cmStyle = 59,
    cmThumbnail = 60,
    cmCurrency = 61,
    cmShowPcName = 62,
    cmReserved = 63, // never used by either side
    cmUSBFile = 64,
    cmPing2 = 65,
    cmAdminLogin = 66,
    cmTimeFreeze = 67,
    cmRun = 68,
    cmSetTime = 69,
    cmSetRemainTime = 70,
    cmSetUsedTime = 71,
    cmSync = 72,
    cmSyncCheck = 73,
    cmDeepFreeze = 74,
    cmShadow = 75,
    cmDirList = 76,
    cmChangeStartTime = 77,
};

inline constexpr int CommandCount = 78;

// "cmPing", "cmLogin", ... for the logs. A byte that names no command (the reserved value, or
// anything a peer sends above the last command) is shown as its number, e.g. "cm#63".
QString commandName(TCafeCommand command);

} // namespace lanora::net
