#pragma once

#include "net/restriction_record.h"
#include "restrictions/policy_table.h"

#include <QString>

// The few restriction flags that mean something on a Linux desktop, applied to the server PC
// through the desktop's lockdown settings. Every other flag is stored and has no effect here.
namespace lanora::restrictions {

// Whether the flag at `index` (0-based, in record order) of `group` has a counterpart on
// this machine's desktop.
bool hasDesktopEffect(FlagGroup group, int index);

// The desktop's lockdown keys behind those flags, written through GSettings when its schema
// is installed. Optional: without the schema nothing is applied and available() says so.
class DesktopLockdown {
public:
    static bool available();
    // Sets every mapped key from the flags of `set`; false when unavailable or not written.
    bool apply(const net::TRestrictionRecord& set);
    // The record's mapped flags as the desktop holds them now; others stay clear.
    net::TRestrictionRecord read() const;
};

} // namespace lanora::restrictions
