#pragma once

#include "net/enums.h"

namespace lanora::sessions {
class TVornClient;
} // namespace lanora::sessions

namespace lanora::ui {

// The windows that show what the PCs answer to the desk's remote commands. Most replies open
// their window when they arrive; these are the ones a command opens before it asks.
class ReplyWindows {
public:
    virtual ~ReplyWindows() = default;
    // "Screen Capture" to a group: the thumbnail window opens (or comes forward), remembers
    // the mode for its "Refresh" and asks the group for their pictures.
    virtual void openThumbnails(net::TSendMode mode) = 0;
    // "System Info": the window opens when it is not open; the command then asks the PCs.
    virtual void openSystemInfo() = 0;
    // "Volume Control" for one PC: the volume window asks the PC for its volume.
    virtual void openVolume(sessions::TVornClient& pc) = 0;
};

} // namespace lanora::ui
