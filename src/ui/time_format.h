#pragma once

#include <QString>

namespace lanora::ui {

// The time formats the settings hold ("hh:nn:ss", "am/pm") as Qt writes them; empty gives
// "hh:mm:ss".
inline QString qtTimeFormat(QString format) {
    if (format.isEmpty())
        return QStringLiteral("hh:mm:ss");
    return format.replace(QLatin1String("nn"), QLatin1String("mm"))
        .replace(QLatin1String("am/pm"), QLatin1String("AP"), Qt::CaseInsensitive);
}

} // namespace lanora::ui
