#pragma once

#include "server/remote_control.h"

#include <QByteArray>
#include <QEventLoop>
#include <QJsonObject>

#include <optional>

namespace lanora::sessions {
class TVornClient;
}

namespace lanora::desk {

// The answer of a control command that went out, or the refusal it met (ControlError).
QJsonObject sentAnswer(const server::RemoteResult& result);

// A control command that asks one PC for something and answers with what the PC sends back:
// connect the event that brings replies to arrived() with context() as the receiver, send
// the request, and hand its result to reply(), which runs the event loop until this PC's
// reply is in.
class PcReplyWait {
public:
    // How long a request waits for the PC's reply.
    static constexpr int WaitMs = 30'000;

    explicit PcReplyWait(const sessions::TVornClient& pc) : pc_(pc) {}

    QObject* context() { return &loop_; }
    // A reply of any PC; only the one asked counts.
    void arrived(sessions::TVornClient* from, const QByteArray& bytes);
    // The reply's bytes; ControlError when the request was refused, reached nobody or got
    // no reply in time.
    QByteArray reply(const server::RemoteResult& sent);

private:
    const sessions::TVornClient& pc_;
    QEventLoop loop_;
    std::optional<QByteArray> data_;
};

} // namespace lanora::desk
