#pragma once

#include "net/wire.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <array>

// The set of desktop restrictions a client PC applies: the record the client reports, the
// server sends as "restrictions.dat" and the operator keeps in configuration files.
namespace lanora::net {

// Drive masks: bit i is drive letter 'A' + i; the bit after Z: stands for the "ALL" entry.
inline constexpr int DriveLetters = 26;
inline constexpr int AllDrivesBit = DriveLetters;
inline constexpr quint64 AllLettersMask = (quint64(1) << DriveLetters) - 1;      // 67108863
inline constexpr quint64 AllDrivesMask = (quint64(1) << (AllDrivesBit + 1)) - 1; // 134217727
static_assert(AllLettersMask == 67108863 && AllDrivesMask == 134217727);

// Whether "ALL" shows checked for a loaded mask: every letter and nothing else.
constexpr bool isAllLetters(quint64 mask) {
    return mask == AllLettersMask;
}

using TAppName = ShortString<30>;

struct TRestrictionRecord {
    static constexpr int ExplorerFlags = 59, ControlPanelFlags = 67, GeneralFlags = 30;
    static constexpr int RecordSize = 179;
    static constexpr int ExplorerAt = 0, ControlPanelAt = 59, GeneralAt = 126, HiddenDrivesAt = 156,
                         PreventedDrivesAt = 164, ReservedAt = 172, RebootAt = 173,
                         AppRestrictAt = 174, AppCountAt = 175;
    static constexpr int AppNameSize = TAppName::WireSize;

    std::array<quint8, ExplorerFlags> InternetExplorer{}; // 0 or 1 each
    std::array<quint8, ControlPanelFlags> ControlPanel{};
    std::array<quint8, GeneralFlags> General{};
    quint64 HiddenDrives = 0;
    quint64 PreventedDrives = 0;
    bool Reboot = false;
    bool AppRestrictions = false; // only the listed programs may run
    QList<TAppName> Apps;         // lower-case file names; sent only with AppRestrictions

    // The record and, when application restrictions are on, the names after it.
    QByteArray encode() const;
    // Missing bytes read as zero. The count is only a claim: names are read while whole names
    // remain in the stream, so a lying count can neither over-read nor allocate without bound.
    static TRestrictionRecord decode(QByteArrayView bytes);

    bool operator==(const TRestrictionRecord&) const = default;
};
static_assert(TRestrictionRecord::ControlPanelAt ==
              TRestrictionRecord::ExplorerAt + TRestrictionRecord::ExplorerFlags);
static_assert(TRestrictionRecord::GeneralAt ==
              TRestrictionRecord::ControlPanelAt + TRestrictionRecord::ControlPanelFlags);
static_assert(TRestrictionRecord::HiddenDrivesAt ==
              TRestrictionRecord::GeneralAt + TRestrictionRecord::GeneralFlags);
static_assert(TRestrictionRecord::AppCountAt + 4 == TRestrictionRecord::RecordSize);
static_assert(TRestrictionRecord::AppNameSize == 31);

// How a program name is listed: trimmed and lower case.
QString appNameKey(const QString& name);

} // namespace lanora::net
