#pragma once

#include <QString>

namespace lanora::sessions {

// Minutes as "hh:nn", or "dd:hh:nn" from a day on; negative counts as 0.
QString GetAsTime(int minutes);
// Seconds as a time of day "hh:nn:ss" (wraps at 24 hours).
QString GetAsTimeSec(int seconds);

} // namespace lanora::sessions
