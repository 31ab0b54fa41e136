#pragma once

#include "net/client_data.h"

namespace lanora::sessions {

class ChangeMarks;
class SessionStore;
class TVornClient;
class TVornClients;

// What the comparison of a report with the server's view reads besides the client; the
// rest (clock, price, sends, events) comes from the client's owner.
struct ReconcileContext {
    ChangeMarks& marks;
    SessionStore& store;
    const TVornClients& clients;
};

// Every datagram from a PC carries its current state. After the PC's identity has been
// taken over, this brings the server's session in line with it: a moved or paid session is
// emptied, a member session the PC still shows is adopted, sessions that ran out while the
// server did not see them are closed, and the reported state is stored. False when the
// report emptied the session, in which case its state is not stored.
bool reconcile(TVornClient& client, const net::TClientData& record, ReconcileContext& context);

} // namespace lanora::sessions
