#pragma once

#include "platform/clock.h"

#include <QString>

namespace lanora::settings {

// The identity of this server installation: whole seconds from 1970-01-01 00:00 to the
// local time now as 8 upper-case hexadecimal digits, "-", and a random number from 100000
// to 999998 (e.g. "5A1B2C3D-482913").
QString NewServerID(const platform::Clock& clock);

} // namespace lanora::settings
