#include "net/adapters.h"
#include "net/cafe_record.h"
#include "net/forbidden_words.h"
#include "platform/version.h"
#include "platform/zlib.h"
#include "server/vorn_class.h"
#include "sessions/pricing.h"

namespace lanora::server {

using namespace net;
using enum TClientState;

namespace {

bool addressed(const TVornClient& client, TSendMode mode) {
    switch (mode) {
    case smAll:
        return true;
    case smIdle:
        return client.Status() == csFree;
    case smOnline:
        return client.Status() == csRunning || client.Status() == csRunningVariant;
    default:
        return false;
    }
}

} // namespace

bool TVornClass::SendData(const TClientData& record, const QString& ip) {
    trace("SendData Start");
    FLastClientSnd = QStringLiteral("NA");
    TClientData rec = record;
    setCommonFields(rec, key_, serverMac_);
    Fudp.SetRemotePort(settings_.RemotePort);
    FLastSent = rec.Command;
    if (FDebug)
        DumpLog(QStringLiteral("SendData:Command:") + commandName(rec.Command));
    trace("SendData:CheckClient");

    if (rec.Command == cmPing) {
        trace("SendData:Ping1");
        TVornClient* client = nullptr;
        QString destination;
        if (rec.Info.SendMode == smSelected) {
            client = FVornClients.GetFromIp(ip);
            if (client == nullptr)
                return false;
            trace("SendData:Ping2");
            FLastClientSnd = client->Host();
            rec.Info.Host = THostName::fromText(client->Host());
            destination = client->Ip();
        } else {
            trace("SendData:Ping3");
            destination = settings_.MulticastIP;
        }
        trace("SendData:CreateStrm");
        trace("SendData:WriteStrm");
        const QByteArray bytes = prepare(rec, client, client == nullptr);
        trace("SendData:UpdateStrm");
        trace("SendData:SendStrm1");
        const int sent = sendBytes(destination, bytes);
        trace("SendData:SendStrm2");
        trace("SendData:FreeStrm");
        trace("SendData:Exit\r\n\r\n");
        return sent != -1;
    }

    trace("SendData:NOPING");
    bool anySent = false;
    qsizetype lastSize = 0;
    auto sendToClient = [&](TVornClient& client) {
        FLastClientSnd = client.Host();
        rec.Info.Host = THostName::fromText(client.Host());
        const QByteArray bytes = prepare(rec, &client, false);
        lastSize = bytes.size();
        if (sendBytes(client.Ip(), bytes) != -1)
            anySent = true;
    };
    if (rec.Info.SendMode == smSelected) {
        if (TVornClient* client = FVornClients.GetFromIp(ip))
            sendToClient(*client);
    } else {
        for (int i = 0; i < FVornClients.Count(); ++i) {
            TVornClient& client = *FVornClients.GetItem(i);
            if (addressed(client, rec.Info.SendMode))
                sendToClient(client);
        }
    }
    if (anySent)
        FUDPSent += quint32(lastSize);
    trace("SendData:NOPING-END");
    trace("SendData:Exit\r\n\r\n");
    return anySent;
}

QByteArray TVornClass::prepare(const TClientData& rec, const TVornClient* client,
                               bool multicast) const {
    const QByteArray plain = rec.encode();
    const bool compress = multicast || client == nullptr || settings_.CompressData ||
                          platform::versionBelow(client->Version(), CompressAlwaysBelow);
    return compress ? platform::zCompress(plain) : plain;
}

// A PC whose address is not a dotted quad (one restored from a saved session before it
// reported) gets nothing: the UDP component would keep its previous destination and the
// datagram would reach another PC.
int TVornClass::sendBytes(const QString& ip, const QByteArray& bytes) {
    if (!IsIp(ip))
        return -1;
    Fudp.SetIP(ip);
    return Fudp.SendBuf(bytes);
}

bool TVornClass::sendTo(TVornClient& client, TClientData rec) {
    rec.Info.SendMode = smSelected;
    return SendData(rec, client.Ip());
}

// ---- sending helpers -------------------------------------------------------------------

bool TVornClass::SendAdminInfo(const QString& ip) {
    TClientData rec;
    rec.Command = cmAdminInfo;
    TAdminInfo admin;
    admin.Tag = 0;
    admin.User = ShortString<20>::fromText(settings_.ClientUsername.trimmed().left(20));
    admin.Pass = ShortString<20>::fromText(settings_.ClientPassword.trimmed().left(20));
    putPayload(rec.Info.Data, admin);
    return SendData(rec, ip);
}

bool TVornClass::SendShutdownState(const QString& ip) {
    TClientData rec;
    rec.Command = settings_.ShutdownDisabled ? cmShutdownDisabled : cmShutdownEnabled;
    return SendData(rec, ip);
}

bool TVornClass::SendOrderPort(TVornClient& client) {
    TClientData rec;
    rec.Command = cmOrders;
    putDataNumber(rec.Info.Data, quint32(settings_.TcpPort));
    return sendTo(client, rec);
}

net::TClientOptions TVornClass::clientOptions() const {
    TClientOptions options;
    options.WarnFlags = (settings_.WarnUser ? TClientOptions::WarnUser : 0) |
                        (settings_.WarnUserOnLogin ? TClientOptions::WarnUserOnLogin : 0) |
                        (settings_.WarnUserOnLogout ? TClientOptions::WarnUserOnLogout : 0);
    options.NoCafe = settings_.NoCafe;
    options.NoHide = settings_.NoHide;
    options.NoLogout = settings_.NoLogout;
    options.NoStartTime = settings_.NoStartTime;
    options.NoRemainTime = settings_.NoRemainTime;
    options.NoUsedTime = settings_.NoUsedTime;
    options.NoCost = settings_.NoCost;
    options.NoRequest = settings_.NoRequest;
    // The byte the check compares with USBPricing carries USBPricing, so a PC that takes
    // the block over stops differing from it.
    options.USBPricing = settings_.USBPricing;
    options.Speak = settings_.Speak;
    return options;
}

bool TVornClass::SendClientOptions(TVornClient& client) {
    TClientData rec;
    rec.Command = cmPing2;
    putPayload(rec.Info.Data, clientOptions());
    return sendTo(client, rec);
}

bool TVornClass::ShowPCName(TVornClient& client, int iShow) {
    TClientData rec;
    rec.Command = cmShowPcName;
    rec.Info.ResInt1 = iShow;
    return sendTo(client, rec);
}

bool TVornClass::ChangeClientStyle(TVornClient& client, const QString& szStyle) {
    TClientData rec;
    rec.Command = cmStyle;
    if (!putDataText(rec.Info.Data, szStyle))
        return false;
    return sendTo(client, rec);
}

bool TVornClass::SendCurrency(TVornClient& client) {
    TClientData rec;
    rec.Command = cmCurrency;
    putPayload(rec.Info.Data, currency_);
    return sendTo(client, rec);
}

bool TVornClass::TerminateRunning(TVornClient& client, const TRunningApp& app) {
    TClientData rec;
    rec.Command = cmTerminateRunning;
    rec.Info.Host = THostName::fromText(client.Host());
    putPayload(rec.Info.Data, closingRequest(app, settings_.AutoMsg, settings_.ShowCloseMsg));
    return sendTo(client, rec);
}

bool TVornClass::TerminateActiveApp(TVornClient& client) {
    TClientData rec;
    rec.Command = cmTerminateActive;
    return sendTo(client, rec);
}

void TVornClass::UpdateCost(TVornClient& client) {
    if (client.Dummy())
        return;
    TClientData rec;
    try {
        rec = sessions::CostRecord(client);
    } catch (const std::exception& e) {
        Q_EMIT onException(&client, QStringLiteral("UpdateCost: MoveData"),
                           QString::fromUtf8(e.what()));
        return;
    }
    try {
        sendTo(client, rec);
    } catch (const std::exception& e) {
        Q_EMIT onException(&client, QStringLiteral("UpdateCost: SendData"),
                           QString::fromUtf8(e.what()));
    }
}

bool TVornClass::sendSetTime(TVornClient& client, qint64 usedMinutes, qint64 remainMinutes) {
    TClientData rec;
    rec.Command = cmSetTime;
    rec.Info.UsedTime = qint32(usedMinutes);
    rec.Info.RemainTime = qint32(remainMinutes);
    return sendTo(client, rec);
}

} // namespace lanora::server
