/*
 * Builds the records a PC sends to the server. clientRecord fills the identity and session fields
 * common to each command. pingReport and onlineReport add their command's payload to Data, and
 * wireBytes encodes a record, compressed or not.
 */
#include "clientsim/report.h"

#include "net/cafe_record.h"
#include "net/payloads.h"
#include "platform/zlib.h"

namespace lanora::clientsim {

using namespace net;

// Every record carries ProtocolMark and smServer; the other fields come from the identity and the
// current session state.
TClientData clientRecord(const Identity& who, const ClientState& s, TCafeCommand command) {
    TClientData r;
    r.Key = TCafeKey::fromText(who.key);
    r.Command = command;
    TAddInfo& i = r.Info;
    i.Protocol = ProtocolMark;
    i.SendMode = smServer;
    i.Mac = TMacAdStr::fromText(who.mac);
    i.Host = THostName::fromText(who.host);
    i.Version = TCafeKey::fromText(who.version);
    i.WinUser = THostName::fromText(who.winUser);
    i.Status = s.status;
    i.User = THostName::fromText(s.user);
    i.Password = THostName::fromText(s.password);
    i.StartTime = s.startTime;
    i.RemainTime = s.remainTime;
    i.UsedTime = s.usedTime;
    i.AccountType = s.accountType;
    i.ExpireDate = s.expireDate;
    return r;
}

TClientData pingReport(const Identity& who, const ClientState& s, const Foreground& fg) {
    TClientData r = clientRecord(who, s, cmPing);
    // Set to 1 when the PC shows its name, 0 otherwise.
    r.Info.ResInt1 = s.showPcName ? 1 : 0;
    TPingReport report;
    report.App.Handle = 0x10010;
    report.App.FileName = ShortString<50>::fromText(fg.fileName);
    // Only the window title goes in from UTF-8; the other texts use fromText.
    report.App.Text = ShortString<255>::fromUtf8(fg.title);
    report.OS = ShortString<255>::fromText(fg.os);
    report.AdminUser = ShortString<50>::fromText(s.adminUser);
    report.AdminPass = ShortString<50>::fromText(s.adminPass);
    report.Style = ShortString<47>::fromText(s.style);
    putPayload(r.Info.Data, report);
    return r;
}

TClientData onlineReport(const Identity& who, const ClientState& s, quint32 received,
                         quint32 sent) {
    TClientData r = clientRecord(who, s, cmOnline);
    putTraffic(r.Info.Data, TrafficReport{received, sent});
    return r;
}

// Compression covers the whole encoded record.
QByteArray wireBytes(const TClientData& record, bool compressed) {
    const QByteArray plain = record.encode();
    return compressed ? platform::zCompress(plain) : plain;
}

} // namespace lanora::clientsim
