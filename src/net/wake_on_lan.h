#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace lanora::net {

// The magic packet that switches a PC on: six 0xFF bytes, then the PC's MAC sixteen times.
constexpr int WakeOnLanPacketSize = 102;

// The packet for a MAC written as "00-11-22-33-44-55" (exactly 17 characters, hyphens
// between the pairs); nothing for any other text.
std::optional<QByteArray> wakeOnLanPacket(const QString& macText);

// Broadcasts the packet once. The port and destination are open so that the packet can be
// aimed elsewhere (a directed broadcast, or loopback in a test). Returns whether it was sent;
// an invalid MAC text sends nothing.
bool WakeOnLan(const QString& macText, quint16 port = 9,
               const QString& destination = QStringLiteral("255.255.255.255"));

} // namespace lanora::net
