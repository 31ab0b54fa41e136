/*
 * Tests whether a name is usable as a Windows file name, and gives the case-folded key by which
 * names that would collide on a PC are found.
 */
#include "sync/windows_names.h"

#include <QRegularExpression>

namespace lanora::sync {

namespace {

bool isDeviceName(const QString& name) {
    // "CON", "con.txt" and "CON .txt" all name the console on a PC.
    static const QRegularExpression device(
        QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9]) *(\\..*)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return device.match(name).hasMatch();
}

} // namespace

bool windowsCanHold(const QString& name) {
    // Checked before the character scan: an empty name is refused at once, and so is one such as
    // "a." or "a ".
    if (name.isEmpty() || name.endsWith(u' ') || name.endsWith(u'.'))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    return !isDeviceName(name);
}

QString foldedName(const QString& name) {
    return name.toCaseFolded();
}

} // namespace lanora::sync
