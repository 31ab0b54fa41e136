/*
 * Maps each command byte to its enumerator name for the logs, through a table indexed by the
 * byte's value.
 */
#include "net/commands.h"

#include <array>

namespace lanora::net {

namespace {

// One entry per value from 0 to CommandCount - 1, in enum order, so the entry at index n names
// command n; the null entry sits at index 63, cmReserved, which is therefore shown by number.
constexpr std::array<const char*, CommandCount> names = {
    "cmLoginRequest",
    "cmLogin",
    "cmLogout",
    "cmLogoutRequest",
    "cmScreen",
    "cmAppList",
    "cmPing",
    "cmMessage",
    "cmShutdown",
    "cmReboot",
    "cmReject",
    "cmStatus",
    "cmUrl",
    "cmClose",
    "cmAppTerminate",
    "cmAppTerminateAll",
    "cmAddTime",
    "cmPause",
    "cmPayment",
    "cmBanner",
    "cmSendFile",
    "cmUpdate",
    "cmBusy",
    "cmSynchronizeServer",
    "cmOnline",
    "cmGetRestriction",
    "cmSendRestriction",
    "cmWeb",
    "cmPlugin",
    "cmSetLimited",
    "cmSetZero",
    "cmAdminInfo",
    "cmRules",
    "cmOrders",
    "cmSetVolume",
    "cmGetVolume",
    "cmThumbail",
    "cmLogOff",
    "cmTerminateRunning",
    "cmChange",
    "cmChangePass",
    "cmVisited",
    "cmSocketInfo",
    "cmClearVisitedWeb",
    "cmSysInfo",
    "cmBwWarn",
    "cmSoftwareList",
    "cmRequestForLogin",
    "cmTerminateActive",
    "cmNull",
    "cmUpdateInfo",
    "cmUpdateTerminate",
    "cmUsbPlugin",
    "cmUsbPlugOut",
    "cmWebCamReq",
    "cmUSBProtect",
    "cmSetUnLimited",
    "cmShutdownDisabled",
    "cmShutdownEnabled",
    "cmStyle",
    "cmThumbnail",
    "cmCurrency",
    "cmShowPcName",
    nullptr,
    "cmUSBFile",
    "cmPing2",
    "cmAdminLogin",
    "cmTimeFreeze",
    "cmRun",
    "cmSetTime",
    "cmSetRemainTime",
    "cmSetUsedTime",
    "cmSync",
    "cmSyncCheck",
    "cmDeepFreeze",
    "cmShadow",
    "cmDirList",
    "cmChangeStartTime",
};

// Keeps CommandCount tied to the last command, so the table's size and the bound checked in
// commandName cover every command.
static_assert(cmChangeStartTime == CommandCount - 1);

} // namespace

QString commandName(TCafeCommand command) {
    const int value = int(command);
    // The byte is unsigned, so only the upper bound needs checking; e.g. 6 gives "cmPing", while
    // 63 (the null entry) and 200 (past the table) give "cm#63" and "cm#200".
    if (value < CommandCount && names[size_t(value)])
        return QString::fromLatin1(names[size_t(value)]);
    return QStringLiteral("cm#%1").arg(value);
}

} // namespace lanora::net
