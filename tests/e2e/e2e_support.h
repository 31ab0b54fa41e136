#pragma once

#include "support/event_loop.h"
#include "support/private_network.h"

#include <QHostAddress>

#include <unistd.h>

namespace lanora::e2e {

using test::application;
using test::freeTcpPort;
using test::freeUdpPort;
using test::groupAddress;
using test::inPrivateNetwork;
using test::networkSettings;
using test::NotInNamespace;

// A range of PC addresses of this process's own (the simulator's unit tests use
// 127.n.0.x; these use 127.n.200.x).
inline QHostAddress firstPcAddress() {
    return QHostAddress(quint32(0x7F00C802 + ((1 + ::getpid() % 250) << 16)));
}

} // namespace lanora::e2e
