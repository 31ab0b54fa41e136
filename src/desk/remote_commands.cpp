/*
 * Registers the control channel's remote-control commands, each a function from the runtime and
 * the request to a JSON answer. Most handlers resolve their target through clientNamed or
 * addressee, call a RemoteControl method and turn its result into {"sent": true} or a
 * ControlError. capture and clientAdmin instead run a nested event loop until a PC's reply or the
 * key change's end arrives. Each table entry gives the name, usage text, bounds on the argument
 * count, accepted flags, the bound handler and, where set, a right.
 */
#include "desk/remote_commands.h"

#include "desk/control_commands.h"
#include "desk/key_change.h"
#include "desk/pc_reply.h"
#include "desk/power_commands.h"
#include "desk/server_runtime.h"
#include "desk/shutdown_countdown.h"
#include "desk/update_file.h"
#include "desk/wake_up.h"
#include "net/wake_on_lan.h"
#include "server/remote_control.h"
#include "sessions/vorn_clients.h"

#include "net/capture_replies.h"
#include "server/tcp_channel.h"
#include "server/vorn_class.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QTime>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>

namespace lanora::desk {

namespace {

using operators::Right;
using server::RemoteResult;
using sessions::TVornClient;

QString key(const char* text) {
    return QString::fromLatin1(text);
}

// Gives each handler the short form answer(...); it throws on a refusal or when no PC was reached.
QJsonObject answer(const RemoteResult& result) {
    return sentAnswer(result);
}

// Who a command goes to: HOST, or one of the group flags.
struct Addressee {
    TVornClient* pc = nullptr; // the PC the command goes through
    net::TSendMode mode = net::smSelected;
};

// A group flag sends the command through the first listed PC with the group's send mode, so an
// empty list fails even for --all. Only the first flag found counts, in the order idle, online,
// all, and a HOST given alongside it is refused.
Addressee addressee(ServerRuntime& rt, const ControlRequest& r, bool hostGiven) {
    const std::pair<const char*, net::TSendMode> groups[] = {
        {"idle", net::smIdle}, {"online", net::smOnline}, {"all", net::smAll}};
    for (const auto& [flag, mode] : groups) {
        if (!r.flag(key(flag)))
            continue;
        if (hostGiven)
            throw ControlError(QStringLiteral("give HOST or --%1, not both").arg(key(flag)));
        sessions::TVornClients& list = rt.hub().VornClients();
        if (list.Count() == 0)
            throw ControlError(QStringLiteral("no PCs are listed"));
        return {list.GetItem(0), mode};
    }
    if (!hostGiven)
        throw ControlError(QStringLiteral("give HOST, --idle, --online or --all"));
    return {&clientNamed(rt.hub(), r.arg(0)), net::smSelected};
}

QJsonObject power(ServerRuntime& rt, const ControlRequest& r) {
    // With two arguments the first is HOST; with one, a group flag must name the targets. The last
    // argument is always the command word. The rule's right is checked before the addressee is
    // resolved.
    const bool hostGiven = r.args().size() == 2;
    const QString what = r.args().last();
    for (const PowerRule& rule : powerRules()) {
        if (what != QLatin1String(rule.name))
            continue;
        r.require(rule.right);
        const Addressee to = addressee(rt, r, hostGiven);
        return answer(sendPower(rt, rule.command, *to.pc, to.mode));
    }
    throw ControlError(QStringLiteral("%1 is none of close, reboot, logoff, shutdown").arg(what));
}

QJsonObject wake(ServerRuntime& rt, const ControlRequest& r) {
    WakeUp wakeUp(rt.registry(), rt.hub().VornClients(),
                  [](const QString& mac) { return net::WakeOnLan(mac); });
    // --all answers with wakeAll's result. A single host is looked for first among the listed PCs
    // with a known MAC, then among the sleeping machines WakeUp knows. The answer is 1 or 0 by
    // what wake returns.
    if (r.flag(key("all")))
        return {{key("woken"), wakeUp.wakeAll()}};
    if (r.args().isEmpty())
        throw ControlError(QStringLiteral("give HOST or --all"));
    const QString host = r.arg(0);
    if (const TVornClient* pc = rt.hub().VornClients().GetFromHost(host);
        pc && pc->MacAddr().size())
        return {{key("woken"), wakeUp.wake(*pc) ? 1 : 0}};
    for (const WakeUp::Known& known : wakeUp.sleeping())
        if (known.host == host)
            return {{key("woken"), wakeUp.wake(known) ? 1 : 0}};
    throw ControlError(QStringLiteral("the MAC address of %1 is not known").arg(host));
}

QJsonObject url(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& pc = clientNamed(rt.hub(), r.arg(0));
    return answer(rt.remote().ForwardUrl(pc, r.arg(1), net::smSelected));
}

QJsonObject run(ServerRuntime& rt, const ControlRequest& r) {
    // Any group flag means no HOST, so every argument belongs to the program. The words after the
    // program are joined with single spaces, so an argument holding a space cannot be told from
    // two.
    const bool hostGiven = !r.flag(key("idle")) && !r.flag(key("online")) && !r.flag(key("all"));
    const Addressee to = addressee(rt, r, hostGiven);
    const QStringList words = r.args().mid(hostGiven ? 1 : 0);
    if (words.isEmpty())
        throw ControlError(QStringLiteral("give the PROGRAM to run"));
    return answer(
        rt.remote().RunApp(to.pc, to.mode, words.first(), words.mid(1).join(QLatin1Char(' '))));
}

// A file on this machine, by its full path: the PCs fetch exactly that file.
QString serverFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isAbsolute() || !info.isFile() || !info.isReadable())
        throw ControlError(
            QStringLiteral("%1 is not a readable file (give its full path)").arg(path));
    // canonicalFilePath resolves links and dot parts, so what is sent names the real file.
    return info.canonicalFilePath();
}

QJsonObject sendFile(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& pc = clientNamed(rt.hub(), r.arg(0));
    return answer(
        rt.remote().SendFile(pc, serverFile(r.arg(1)), net::smSelected, r.flag(key("run"))));
}

QJsonObject volume(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& pc = clientNamed(rt.hub(), r.arg(0));
    // With only HOST the PC is asked for its level; LEVEL must lie from 0 to 100. The answer only
    // says the request went out.
    if (r.args().size() == 1)
        return answer(rt.remote().RequestVolume(pc));
    return answer(rt.remote().SetVolume(pc, int(r.integer(r.arg(1), key("LEVEL"), 0, 100))));
}

QJsonObject terminate(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& pc = clientNamed(rt.hub(), r.arg(0));
    QList<quint32> handles;
    // Every argument after HOST is a handle from 0 to 0xFFFFFFFF, the whole quint32 range, so the
    // cast cannot wrap.
    for (const QString& h : r.args().mid(1))
        handles << quint32(r.integer(h, key("HANDLE"), 0, 0xFFFFFFFFLL));
    return answer(rt.remote().TerminateApp(pc, handles));
}

QJsonObject update(ServerRuntime& rt, const ControlRequest& r) {
    const bool hostGiven = r.args().size() == 2;
    const Addressee to = addressee(rt, r, hostGiven);
    const QString file = serverFile(r.args().last());
    // The file must carry a version updateFileVersion can read before anything is sent, and that
    // version is added to the answer.
    const std::optional<QString> version = updateFileVersion(file);
    if (!version)
        throw ControlError(InvalidUpdateFile);
    QJsonObject out = answer(sendUpdate(rt, file, *to.pc, to.mode));
    out.insert(key("version"), *version);
    return out;
}

QJsonObject freeze(ServerRuntime& rt, const ControlRequest& r) {
    // Three arguments mean HOST, product and state; two mean a group flag with product and state.
    // usb sends the state as 1 or 0 and takes the PC by reference, unlike the other products.
    const bool hostGiven = r.args().size() == 3;
    const Addressee to = addressee(rt, r, hostGiven);
    const QString product = r.args().at(hostGiven ? 1 : 0);
    const QString state = r.args().last();
    if (state != QLatin1String("on") && state != QLatin1String("off"))
        throw ControlError(QStringLiteral("say on or off, not %1").arg(state));
    const bool on = state == QLatin1String("on");
    server::RemoteControl& remote = rt.remote();
    if (product == QLatin1String("timefreeze"))
        return answer(remote.TimeFreeze(to.pc, on, to.mode));
    if (product == QLatin1String("deepfreeze"))
        return answer(remote.DeepFreeze(to.pc, on, to.mode));
    if (product == QLatin1String("shadow"))
        return answer(remote.ShadowDefender(to.pc, on, to.mode));
    if (product == QLatin1String("usb"))
        return answer(remote.USBProtected(*to.pc, on ? 1 : 0, to.mode));
    throw ControlError(
        QStringLiteral("%1 is none of timefreeze, deepfreeze, shadow, usb").arg(product));
}

// The countdown to the shutdown of every PC, to a time of day (tomorrow once it has passed).
QJsonObject shutdownAt(ServerRuntime& rt, const ControlRequest& r) {
    ShutdownCountdown& countdown = rt.shutdownCountdown();
    if (r.arg(0) == QLatin1String("cancel")) {
        countdown.cancel();
        return {{key("running"), false}};
    }
    const QTime at = QTime::fromString(r.arg(0), QStringLiteral("HH:mm"));
    if (!at.isValid())
        throw ControlError(QStringLiteral("give the time as HH:MM, or cancel"));
    const QTime now = platform::toQDateTime(rt.clock().now()).time();
    // secsTo gives the signed difference within one day, so a time already reached moves to
    // tomorrow. At 22:30 asking 06:00 gives -59400 + 86400 = 27000 s, which is 450 minutes.
    int seconds = now.secsTo(at);
    if (seconds <= 0)
        seconds += platform::SecsPerDay;
    const int minutes = (seconds + 59) / 60; // the shutdown never comes before the time asked
    countdown.start(minutes);
    return {{key("running"), true}, {key("minutes"), minutes}, {key("text"), countdown.text()}};
}

// Asks the PC for a capture and runs the event loop until the reply is in: its bytes (as
// base64, for lanora-ctl to save) and, for lists, the number of rows.
QJsonObject capture(ServerRuntime& rt, const ControlRequest& r) {
    TVornClient& pc = clientNamed(rt.hub(), r.arg(0));
    const QString what = r.arg(1);
    server::RemoteControl& remote = rt.remote();
    server::TcpChannel& tcp = rt.tcp();
    using Signal = void (server::TcpChannel::*)(TVornClient*, const QByteArray&);
    // The list layout depends on the PC's client version, so row counts are decoded with the
    // layout that PC uses.
    const bool wide = net::wideAppListLayout(pc.Version());
    // Each kind pairs a request with the TcpChannel signal that brings its reply and, for lists, a
    // counter of rows. Kinds without a counter answer with the bytes only.
    const struct {
        const char* name;
        Right right;
        RemoteResult (server::RemoteControl::*ask)(const TVornClient&);
        Signal reply;
        std::function<int(const QByteArray&)> rows;
    } kinds[] = {
        {"screen", Right::ScreenCapture, &server::RemoteControl::CaptureScreen,
         &server::TcpChannel::onScreenCaptured, nullptr},
        {"thumbnail", Right::ScreenCapture, &server::RemoteControl::CaptureThumbnail,
         &server::TcpChannel::onThumbnailCaptured, nullptr},
        {"apps", Right::ApplicationList, &server::RemoteControl::CaptureApplist,
         &server::TcpChannel::onAppList,
         [wide](const QByteArray& d) { return int(net::decodeAppList(d, wide).size()); }},
        {"software", Right::ApplicationList, &server::RemoteControl::CaptureSoftwareList,
         &server::TcpChannel::onSoftwareList,
         [wide](const QByteArray& d) { return int(net::decodeSoftwareList(d, wide).size()); }},
        {"visited", Right::ApplicationList, &server::RemoteControl::CaptureVisited,
         &server::TcpChannel::onVisitedCapture,
         [](const QByteArray& d) { return int(net::TVisitedList::decode(d).Urls.size()); }},
        {"sockets", Right::ApplicationList, &server::RemoteControl::CaptureSocketInfo,
         &server::TcpChannel::onPortInfoCaptured,
         [](const QByteArray& d) {
             const net::TPortInfo info = net::TPortInfo::decode(d);
             return int(info.Tcp.size() + info.Udp.size());
         }},
        {"restrictions", Right::Restrictions, &server::RemoteControl::GetRestriction,
         &server::TcpChannel::onRestrictionsCapture, nullptr},
    };
    // The connections use wait's loop as their context, so they are dropped when wait goes out of
    // scope at the end of this call and a late reply reaches nothing.
    PcReplyWait wait(pc);
    const auto arrived = [&](TVornClient* from, const QByteArray& bytes) {
        wait.arrived(from, bytes);
    };
    RemoteResult sent;
    std::function<int(const QByteArray&)> rows;
    // sysinfo replies through the hub rather than the TCP channel and checks no extra right here.
    // Its decoded data is encoded again so that the answer carries bytes like the others.
    if (what == QLatin1String("sysinfo")) {
        QObject::connect(&rt.hub(), &server::TVornClass::onSysInfo, wait.context(),
                         [&](TVornClient* from, const net::TSysInfoData& info) {
                             arrived(from, info.encode());
                         });
        sent = remote.SendSysInfo(pc, net::smSelected);
    } else {
        const auto kind = std::find_if(std::begin(kinds), std::end(kinds), [&](const auto& k) {
            return what == QLatin1String(k.name);
        });
        if (kind == std::end(kinds))
            throw ControlError(QStringLiteral("%1 is none of screen, thumbnail, apps, software, "
                                              "visited, sockets, restrictions, sysinfo")
                                   .arg(what));
        r.require(kind->right);
        rows = kind->rows;
        // Connecting before the request means a reply handled during the send is kept, and reply()
        // then skips waiting. The right was checked above, before anything is sent.
        QObject::connect(&tcp, kind->reply, wait.context(), arrived);
        sent = (remote.*kind->ask)(pc);
    }
    const QByteArray data = wait.reply(sent);
    QJsonObject out{{key("bytes"), qint64(data.size())},
                    {key("data"), QString::fromLatin1(data.toBase64())}};
    if (rows)
        out.insert(key("rows"), rows(data));
    return out;
}

// The client program's administrator account, or with --key a new key for the PCs and then
// the server. The texts arrive as fields (lanora-ctl reads them from standard input, one per
// line) and none of them comes back in the answer. A key change answers once it has ended.
QJsonObject clientAdmin(ServerRuntime& rt, const ControlRequest& r) {
    const bool keyChange = r.flag(key("key"));
    ClientAdminForm form;
    form.user = r.text(key("adminUser")).value_or(QString());
    // A missing field becomes an empty string and is passed on as such.
    form.password = r.text(key("adminPassword")).value_or(QString());
    form.key = r.text(key("newKey")).value_or(QString());
    // One line cannot differ from itself: lanora-ctl asks for the repetition on a terminal.
    form.repeat = keyChange ? form.key : form.password;
    KeyChange& change = rt.keyChange();
    // Without --key the account is sent, and the answer only tells whether it went out.
    if (!keyChange)
        return answer(change.sendAdminInfo(form));

    QEventLoop loop;
    std::optional<KeyChangeOutcome> outcome;
    // The handler is connected before start(), so a change that ends inside start() is still
    // caught. The loop then runs only when nothing was refused and no outcome is in yet.
    const QMetaObject::Connection connection =
        QObject::connect(&change, &KeyChange::finished, &loop, [&](const KeyChangeOutcome& o) {
            outcome = o;
            loop.quit();
        });
    const RemoteResult started = change.start(form);
    if (started.refusal.isEmpty() && !outcome) {
        // The loop gives the key change 5 s more than its own wait before giving up.
        QTimer::singleShot(int(KeyChange::WaitMs) + 5000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // After this point a finished signal no longer touches outcome or the loop, whichever way the
    // command ends.
    QObject::disconnect(connection);
    if (!started.refusal.isEmpty())
        throw ControlError(started.refusal);
    if (!outcome)
        throw ControlError(QStringLiteral("the key change has not ended yet; the system log "
                                          "tells how it ends"));
    // A change that ended without switching answers with its summary as the error. One that
    // switched lists the PCs that learned the key and those that did not answer.
    if (!outcome->switched)
        throw ControlError(outcome->summary());
    return {{key("sent"), outcome->sent},
            {key("switched"), true},
            {key("learned"), QJsonArray::fromStringList(outcome->learned)},
            {key("unanswered"), QJsonArray::fromStringList(outcome->unanswered)}};
}

using Step = QJsonObject (*)(ServerRuntime&, const ControlRequest&);

} // namespace

void addRemoteCommands(ControlCommands& table, ServerRuntime& runtime) {
    ServerRuntime* rt = &runtime;
    // bind pairs each step with the runtime pointer, so the runtime must outlive the table.
    auto bind = [rt](Step step) {
        return [rt, step](const ControlRequest& r) { return step(*rt, r); };
    };
    const QStringList groups{key("idle"), key("online"), key("all")};
    table.add({key("power"), key("HOST|--idle|--online|--all close|reboot|logoff|shutdown"), 1, 2,
               groups, bind(&power)});
    table.add({key("capture"),
               key("HOST screen|thumbnail|apps|software|visited|sockets|restrictions|sysinfo "
                   "[--out FILE]"),
               2,
               2,
               {},
               bind(&capture)});
    table.add({key("wake"), key("HOST|--all"), 0, 1, {key("all")}, bind(&wake)});
    table.add({key("url"), key("HOST URL"), 2, 2, {}, bind(&url), Right::ForwardUrl});
    table.add({key("run"), key("HOST|--idle|--online|--all PROGRAM [ARGS...]"), 1, -1, groups,
               bind(&run)});
    table.add({key("sendfile"),
               key("HOST FILE [--run]"),
               2,
               2,
               {key("run")},
               bind(&sendFile),
               Right::SendFile});
    table.add({key("volume"), key("HOST [LEVEL]"), 1, 2, {}, bind(&volume), Right::VolumeControl});
    table.add({key("terminate"),
               key("HOST HANDLE..."),
               2,
               -1,
               {},
               bind(&terminate),
               Right::ApplicationList});
    table.add(
        {key("update"), key("HOST|--idle|--all FILE"), 1, 2, groups, bind(&update), Right::Update});
    table.add({key("freeze"), key("HOST|--idle|--all timefreeze|deepfreeze|shadow|usb on|off"), 2,
               3, groups, bind(&freeze)});
    // clientadmin takes no positional arguments; its texts arrive as the named fields accepted
    // beside --key.
    table.add({key("clientadmin"),
               key("[--key] (user, password and with --key the new key on standard input)"),
               0,
               0,
               {key("key"), key("adminUser"), key("adminPassword"), key("newKey")},
               bind(&clientAdmin),
               std::nullopt,
               true});
    // The countdown shuts every PC down when it ends, so it asks for the same right as the
    // shutdown power command.
    table.add({key("shutdown-at"),
               key("HH:MM|cancel"),
               1,
               1,
               {},
               bind(&shutdownAt),
               Right::ShutdownSystem});
}

} // namespace lanora::desk
