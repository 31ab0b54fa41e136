#pragma once

#include <QVariant>
#include <QtGlobal>

#include <array>

namespace lanora::operators {

// The rights of a level, in bit order: bit, property name, caption of the level editor.
// A set bit of the level's `DRestrictions` denies the right.
#define LANORA_RIGHTS(X)                                                                           \
    X(0, AddTime, "Add Time")                                                                      \
    X(1, LimitTime, "Limit Time")                                                                  \
    X(2, PauseTime, "Pause Time")                                                                  \
    X(3, ScreenCapture, "Screen Capture")                                                          \
    X(4, ApplicationList, "Application List")                                                      \
    X(5, Restrictions, "Restrictions")                                                             \
    X(6, VolumeControl, "Volume Control")                                                          \
    X(7, Browse, "Browse")                                                                         \
    X(8, RemoteManagement, "Remote Management")                                                    \
    X(9, SendMessage, "Message")                                                                   \
    X(10, ForwardUrl, "Forward Url")                                                               \
    X(11, SendFile, "Send File")                                                                   \
    X(12, Update, "Update")                                                                        \
    X(13, CloseOrvelClient, "Close OrvelClient")                                                   \
    X(14, RebootSystem, "Reboot System")                                                           \
    X(15, ShutdownSystem, "Shutdown System")                                                       \
    X(16, ChangeAdminInformation, "Change Admin Information")                                      \
    X(17, ChangeServerClientPassword, "Change Server/Client Password")                             \
    X(18, MemberAddTime, "Member Add Time")                                                        \
    X(19, ChangeMemberActive, "Change Member Active")                                              \
    X(20, ChangeMemberRemainTime, "Change Member Remain Time")                                     \
    X(21, ChangeMemberDiscount, "Change Member Discount")                                          \
    X(22, ChangeMemberPrice, "Change Member Price")                                                \
    X(23, ChangeMemberPricingOptions, "Change Member Pricing Option")                              \
    X(24, ChangeMemberPaymentType, "Change Member Payment Type")                                   \
    X(25, AddNewMember, "Add New Member")                                                          \
    X(26, DeleteMember, "Delete Member")                                                           \
    X(27, Collect, "Collect")                                                                      \
    X(28, CancelOrder, "Cancel Order")                                                             \
    X(29, NewShortcut, "New Shortcut")                                                             \
    X(30, DeleteShortcut, "Delete Shortcut")                                                       \
    X(31, CanLogin, "Login")                                                                       \
    X(32, GuestPlayAndPay, "Guest Play and Pay Login")                                             \
    X(33, GamePlayAndPay, "Game Play and Pay Login")                                               \
    X(34, GuestPrepaid, "Guest Pre-paid Login")                                                    \
    X(35, GamePrepaid, "Game Pre-paid Login")                                                      \
    X(36, CanLogout, "Logout")                                                                     \
    X(37, ChangePc, "Change Pc")                                                                   \
    X(38, AutoCalculate, "Auto Calculate")                                                         \
    X(39, Ticket, "Ticket")                                                                        \
    X(40, PrintReceipt, "Print Receipt")                                                           \
    X(41, DeleteHistory, "Delete History (On Delete Member)")                                      \
    X(42, TransactionReport, "Transactions Report")                                                \
    X(43, ChangeMemberUsername, "Change Member Username")                                          \
    X(44, ChangeMemberPassword, "Change Member Password")                                          \
    X(45, CanLogoff, "Logoff")                                                                     \
    X(46, CancelPayment, "Cancel Payment")                                                         \
    X(47, CheckAllReports, "Check all reports")                                                    \
    X(48, ChangeStartTime, "Change Start Time")                                                    \
    X(49, CanDeletePC, "Remove from the list")

// The windows a level can hide (bit of `DWindows`, property, caption). Bits 13 and 15 are
// reserved: the editor does not offer them, they are written as 0 and ignored.
#define LANORA_WINDOWS(X)                                                                          \
    X(0, Monitoring, "Monitoring")                                                                 \
    X(1, Timers, "Timers")                                                                         \
    X(2, Members, "Members")                                                                       \
    X(3, Orders, "Orders")                                                                         \
    X(4, Shortcuts, "Shortcuts")                                                                   \
    X(5, SystemLog, "System Log")                                                                  \
    X(6, Reporting, "Reporting")                                                                   \
    X(7, View, "View")                                                                             \
    X(8, Tools, "Tools")                                                                           \
    X(9, Help, "Help")                                                                             \
    X(10, Cash, "Cash")                                                                            \
    X(11, Cafe, "Cafeteria")                                                                       \
    X(12, Queue, "Queue")                                                                          \
    X(14, ServerStatus, "Server Status")                                                           \
    X(16, AboutLanora, "About")                                                                    \
    X(17, MemberHistory, "History")

#define LANORA_FLAG_ENUM(bit, name, caption) name = bit,
enum class Right : int { LANORA_RIGHTS(LANORA_FLAG_ENUM) };
enum class Window : int { LANORA_WINDOWS(LANORA_FLAG_ENUM) };
#undef LANORA_FLAG_ENUM

inline constexpr int RightCount = 50;
inline constexpr int WindowCount = 18;

// One byte per flag, 1 = denied (rights) or hidden (windows).
using TRestrictionData = std::array<quint8, RightCount>;
using TWindowsData = std::array<quint8, WindowCount>;

// An entry of the level editor's check lists.
struct FlagCaption {
    int bit;
    const char* caption; // base text, translated where it is shown
};
// The "Restrictions" list: all 50 rights in bit order.
const std::array<FlagCaption, RightCount>& rightCaptions();
// The "Invisible Windows" list: the windows in bit order without the reserved bits.
const std::array<FlagCaption, 16>& windowCaptions();

// Flag i := bit i of the mask.
TRestrictionData decodeRestrictions(qint64 mask);
TWindowsData decodeWindows(qint64 mask);
// Sum of 2 to the power of every set flag; the reserved window bits are always 0.
qint64 restrictionsMask(const TRestrictionData& flags);
qint64 windowsMask(const TWindowsData& flags);

// A mask as the `Levels` number fields hold it. Large masks come back from the engine as
// doubles that a text round trip would print in exponent form, so the value is taken as the
// whole number it holds; a field that holds no whole number reads as 0.
qint64 readMask(const QVariant& field);

} // namespace lanora::operators
