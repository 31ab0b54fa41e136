/*
 * Turns a sent control command's result into an answer or a ControlError, and lets a command wait
 * in a nested event loop for the bytes one PC sends back.
 */
#include "desk/pc_reply.h"

#include "desk/control_commands.h"
#include "sessions/vorn_client.h"

#include <QTimer>

namespace lanora::desk {

QJsonObject sentAnswer(const server::RemoteResult& result) {
    if (!result.refusal.isEmpty())
        throw ControlError(result.refusal);
    if (!result.sent)
        throw ControlError(QStringLiteral("no PC was reached"));
    return {{QStringLiteral("sent"), true}};
}

void PcReplyWait::arrived(sessions::TVornClient* from, const QByteArray& bytes) {
    if (from != &pc_)
        return;
    data_ = bytes;
    loop_.quit();
}

QByteArray PcReplyWait::reply(const server::RemoteResult& sent) {
    // The loop runs only when the request went out and no reply came in during the send; the
    // single-shot timer ends it after WaitMs if arrived() does not.
    if (sent.sent && !data_) {
        QTimer::singleShot(WaitMs, &loop_, &QEventLoop::quit);
        loop_.exec();
    }
    sentAnswer(sent);
    if (!data_)
        throw ControlError(
            QStringLiteral("%1 did not answer within %2 s").arg(pc_.Host()).arg(WaitMs / 1000));
    return *data_;
}

} // namespace lanora::desk
