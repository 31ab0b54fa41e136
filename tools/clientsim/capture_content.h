#pragma once

#include "clientsim/report.h"
#include "net/commands.h"

#include <QByteArray>
#include <QString>

namespace lanora::clientsim {

// What a PC sends back for a capture command: the file of that name in `folder` when there
// is one (screen.bmp, thumbnail.png, thumbail.bmp, webcam.bmp, apps.bin, software.bin,
// visited.bin, sockets.bin, restrictions.dat), otherwise a small reply of the right format.
// Nothing for a command that is no capture.
QByteArray captureContent(net::TCafeCommand command, const QString& folder, const Identity& who,
                          const Foreground& foreground);

// The file name looked for in the folder; empty for a command that is no capture.
QString captureFileName(net::TCafeCommand command);

} // namespace lanora::clientsim
