#pragma once

#include <QString>
#include <QStringList>

// Which PCs take part in synchronisation.
namespace lanora::sync {

// PCs older than this do not appear on the Sync page; older than the second are refused.
inline const QString SyncListedVersion = QStringLiteral("4.0.37");
inline const QString SyncSupportedVersion = QStringLiteral("4.0.40");

// The setting SyncOption.
enum class SyncOption : int { AllComputers = 0, SelectedComputers = 1, AllButSelected = 2 };

// SyncAllowed: synchronisation is on, the option admits `host` by the list `computers`
// (exact names), and the PC's version, when it is known (`version` not empty), is recent
// enough.
bool SyncAllowed(bool enabled, int option, const QStringList& computers, const QString& host,
                 const QString& version);

} // namespace lanora::sync
