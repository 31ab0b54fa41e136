#pragma once

#include <QString>

namespace lanora::ui {

// Opens a shortcut's target on this desktop: web addresses and documents with the desktop's
// default handler, programs as processes of their own, desktop entries with the desktop's
// launcher. False when nothing could open it.
bool OpenShortcut(const QString& Target);

} // namespace lanora::ui
