#pragma once

#include "sessions/tariffs.h"

#include <QList>
#include <QLocale>
#include <QString>

namespace lanora::sessions {

// Replaces the custom tariffs of "Data/Data.ini" (section "Pricing") with these, in this
// order, the prices written in the locale's number format so that Tariffs reads them back.
// The file's other sections are kept. Names are cut to their stored length; an empty name
// is skipped, and of two equal names (without regard to case, as the file matches keys) the
// first is kept. False when the file could not be written.
bool SaveCustomPricing(const QString& dataIniPath, const QList<CustomTariff>& tariffs,
                       QLocale locale = QLocale::system());

} // namespace lanora::sessions
