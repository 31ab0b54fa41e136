#include "platform/datetime.h"
#include "platform/log_file.h"
#include "platform/zlib.h"
#include "server/vorn_class.h"
#include "sessions/reconciliation.h"

namespace lanora::server {

using namespace net;

namespace {

// A host name as it may appear in a log line: whatever the sender put there, it cannot
// start a line of its own.
QString printable(QString text) {
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('?');
    }
    return text;
}

} // namespace

void TVornClass::OnData(const QByteArray& bytes, const QString& fromIp, quint16 /*fromPort*/) {
    // An error ends the processing of this datagram; it must not unwind into the event loop.
    try {
        receive(bytes, fromIp);
    } catch (const std::exception& e) {
        Q_EMIT onException(nullptr, QStringLiteral("OnData"), QString::fromUtf8(e.what()));
    }
}

void TVornClass::receive(const QByteArray& bytes, const QString& fromIp) {
    trace("OnData:Start");
    if (bytes.isEmpty())
        return;
    trace("OnData:StreamCreate");
    QByteArray raw = bytes;
    trace("OnData:StreamWrite");
    trace("OnData:StreamPos");
    if (raw.size() != TClientData::RecordSize) {
        std::optional<QByteArray> inflated = platform::zInflate(raw, TClientData::RecordSize);
        if (!inflated || inflated->size() != TClientData::RecordSize)
            return;
        raw = std::move(*inflated);
    }
    trace("OnData:StreamRead1");
    trace("OnData:StreamRead2");
    trace("OnData:SafeData1");
    SafeData(raw);
    const TClientData rec = TClientData::decode(raw);
    trace("OnData:SafeData2");
    if (!keyAccepted(rec, fromIp))
        return;

    FLastGet = rec.Command;
    FLastClientGet = rec.Info.Host.text();
    if (FDebug)
        DumpLog(QStringLiteral("OnData:Command:") + commandName(rec.Command));
    if (rec.Info.SendMode != smServer)
        return;
    FUDPRecv += quint32(bytes.size());

    trace("OnData:FindClient1");
    TVornClient* client = FVornClients.GetFromHost(FLastClientGet);
    trace("OnData:FindClient2");
    const bool isNew = client == nullptr;
    if (isNew) {
        trace("OnData:ClientNIL");
        client = FVornClients.Add(FLastClientGet);
    }
    trace("OnData:SetGlobalData1");
    previousCommand_ = client->LastCommand();
    SetGlobalData(*client, rec, fromIp);
    trace("OnData:SetGlobalData2");
    trace("OnData:DoCmd1");
    DoCommands(*client, rec);
    trace("OnData:DoCmd2");
    if (isNew)
        Q_EMIT onClientAdd(client);
    updatePrice(*client);
    trace("OnData:CalcPrice3");
    client->setIcon(client->Icon());
    trace("OnData:Exit\r\n\r\n");
}

bool TVornClass::keyAccepted(const TClientData& rec, const QString& fromIp) {
    if (rec.Key == key_) {
        wrongKeySenders_.understood(fromIp);
        return true;
    }
    if (learnedPendingKey(rec, fromIp)) {
        wrongKeySenders_.understood(fromIp);
        return true;
    }
    ++badKeyCount_;
    trace("OnData:WrongKey");
    const qint64 now = clock_.tickMs();
    const QString host = printable(rec.Info.Host.text());
    if (wrongKeySenders_.heard(fromIp, host, now)) {
        const qsizetype speaking = wrongKeySenders_.speaking(now).size();
        platform::appendLogLine(home_.file(platform::files::DataErrorLog),
                                platform::dateTimeToStr(clock_.now()) + QStringLiteral(" :: ") +
                                    fromIp + QStringLiteral(" :: ") + host +
                                    QStringLiteral(" :: wrong key :: PCs with another key: ") +
                                    QString::number(speaking));
    }
    return false;
}

// Only a PC the list knows at that address counts: a stranger that guessed the new key is
// still noise.
bool TVornClass::learnedPendingKey(const TClientData& rec, const QString& fromIp) {
    if (!pendingKey_ || rec.Key != *pendingKey_)
        return false;
    const TVornClient* pc = FVornClients.GetFromHost(rec.Info.Host.text());
    if (pc == nullptr || pc->Ip() != fromIp)
        return false;
    pendingKeyLearned_.insert(pc->Host());
    return true;
}

void TVornClass::setPendingKey(const QString& key) {
    pendingKeyLearned_.clear();
    pendingKey_.reset();
    if (!key.isEmpty())
        pendingKey_ = TCafeKey::fromText(key.left(settings::KeyLength));
}

QList<WrongKeySenders::Sender> TVornClass::WrongKeyPcs() const {
    return wrongKeySenders_.speaking(clock_.tickMs());
}

void TVornClass::SetGlobalData(TVornClient& client, const TClientData& rec, const QString& fromIp) {
    client.restartNetstatTimer();
    client.setLastCommand(rec.Command);
    client.setHost(rec.Info.Host.text().trimmed());
    client.setMacAddr(rec.Info.Mac.text());
    client.setIp(fromIp);
    client.setExpireDate(0);
    client.setWinUser(rec.Info.WinUser.text());
    client.setVersion(rec.Info.Version.text());
    reconcile(client, rec);
}

// The session rules that compare the PC's report with the server's view. The rules that
// need session marks, pricing and the saved sessions join here with billing; what stands
// now is the reported state and the end of the time-added window.
void TVornClass::reconcile(TVornClient& client, const TClientData& rec) {
    if (sessionStore_) {
        sessions::ReconcileContext context{marks_, *sessionStore_, FVornClients};
        sessions::reconcile(client, rec, context); // raises OnUpdatePanel itself
        return;
    }
    client.setStatus(rec.Info.Status);
    if (client.TimeAdded() && client.TimeAddSureTimeout())
        client.setTimeAdded(false);
    Q_EMIT onUpdatePanel(&client);
}

void TVornClass::updatePrice(TVornClient& client) {
    switch (client.AccountType()) {
    case atNull:
    case atPrePaid:
    case atPrePaidGame:
    case atCustomPrepaid:
        // Prepaid time is paid already: only a zero is written again, which refreshes the view.
        if (client.Price() == 0)
            client.setPrice(0);
        return;
    default:
        trace("OnData:CalcPrice1");
        client.setPrice(hooks_.calcPrice(client));
        trace("OnData:CalcPrice2");
    }
}

} // namespace lanora::server
