#pragma once

#include "net/client_data.h"
#include "net/enums.h"
#include "net/payloads.h"
#include "sessions/vorn_client.h"

#include <QString>

#include <functional>

namespace lanora::server {

// The work the hub hands to other parts of the server: session persistence and pricing,
// the TCP side, banners and the content filter. Each hook starts out with what the hub can
// do without that part (nothing, or the value it already holds), so the hub runs on its own
// and each part plugs in when it exists.
struct ServerHooks {
    using Client = sessions::TVornClient;

    // Starting and stopping.
    std::function<void()> restoreSessions = [] {};
    std::function<void()> reloadServiceBanner = [] {};
    std::function<bool()> startTcpListener = [] { return true; };
    // Stopping sets the listener up once more, so that a later start finds it fresh.
    std::function<void()> resetTcpListener = [] {};

    // The price of the session now; until pricing exists it is the price already held.
    std::function<double(Client&)> calcPrice = [](Client& client) { return client.Price(); };

    // A client offered a capture on a TCP port: fetch it with the given thread mode.
    std::function<void(Client&, int port, net::TThreadMode)> startDownload =
        [](Client&, int, net::TThreadMode) {};
    // The forbidden-word check of a reported foreground window.
    std::function<void(Client&, const net::TRunningApp&)> checkBadWords =
        [](Client&, const net::TRunningApp&) {};
    // A banner request: the client's record is to be answered with a banner.
    std::function<void(Client&, const net::TClientData&)> answerBanner =
        [](Client&, const net::TClientData&) {};
    // The session side of a logout request (reset of a used-up session, recovery copy).
    std::function<void(Client&, const net::TClientData&)> logoutRequestSession =
        [](Client&, const net::TClientData&) {};

    // Session operations the client objects ask for.
    std::function<void(Client&)> saveSession = [](Client&) {};
    std::function<void(const QString& host)> deleteSavedSession = [](const QString&) {};
    std::function<void(Client&)> postLogin = [](Client&) {};
    std::function<void(Client&)> relogin = [](Client&) {};
    std::function<void(Client&)> logout = [](Client&) {};
    std::function<double(const QString& hostOrUser)> cafeteriaTotal = [](const QString&) {
        return 0.0;
    };
    // A PC became free after its session was settled: a customer waiting for it is offered it.
    std::function<void(Client&)> offerWaitingQueue = [](Client&) {};
};

} // namespace lanora::server
