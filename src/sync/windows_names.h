#pragma once

#include <QString>

// Names a Windows PC can hold. The server's folders may hold names that a PC's file system
// refuses or folds together; such entries are left out of the list instead of failing there.
namespace lanora::sync {

// False for names with characters Windows refuses (<>:"/\|?* and control characters), names
// ending in a space or a dot, and the device names (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also
// with an extension), compared without regard to case.
bool windowsCanHold(const QString& name);

// The form in which Windows compares names: two names with the same folded form are one file
// on a PC.
QString foldedName(const QString& name);

} // namespace lanora::sync
