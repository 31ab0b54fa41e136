#pragma once

#include <QString>

namespace lanora::clientsim {

class ClientSimulator;

// One line of what a customer does at a simulated PC ("login 3 alice secret", "call 2 30",
// "logout 1", "traffic 4 1000 200", "off 5", "on 5", "banner 2", "banner 2 NAME",
// "title 2 Best Bets" for the title of the window in front from the next ping on,
// "sync-rate 2 50000" for the bytes a second the PC's synchronisation runs, the one under way
// too, take at most, 0 for no limit; PC numbers count from 1). Returns "ok" or "error: " and the
// reason; an unusable line changes nothing.
QString runSimCommand(ClientSimulator& sim, const QString& line);

} // namespace lanora::clientsim
