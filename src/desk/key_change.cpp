/*
 * Checks and sends the client administrator form, and runs a change of the shared key as a timed
 * wait. start records which reachable PCs must answer, makes the hub listen for the new key, and
 * sends it. check is driven by a 250 ms timer and ends the wait once all of those PCs speak the
 * key or 15 s pass. finish sorts the listed PCs, decides whether the server takes the key, clears
 * the pending key and logs the outcome.
 */
#include "desk/key_change.h"

#include "desk/server_runtime.h"
#include "lang/translation_table.h"
#include "net/payloads.h"
#include "sessions/vorn_clients.h"
#include "settings/server_settings.h"

#include <algorithm>

namespace lanora::desk {

namespace {

constexpr int AdminTextLength = 20; // what the PCs' record holds of the user and the password

// The key is filled in, and Tag set to 1, only for a key change; Tag 0 marks plain administrator
// information.
net::TAdminInfo adminInfo(const ClientAdminForm& form, bool keyChange) {
    net::TAdminInfo info;
    info.User = net::ShortString<20>::fromText(form.user);
    info.Pass = net::ShortString<20>::fromText(form.password);
    if (keyChange)
        info.Key = net::ShortString<20>::fromText(form.key);
    info.Tag = keyChange ? 1 : 0;
    return info;
}

QString hosts(const QStringList& names) {
    return names.join(QStringLiteral(", "));
}

} // namespace

std::optional<QString> refuseClientAdmin(const ClientAdminForm& form, bool keyChange) {
    // The repeat field is compared with the key for a key change and with the password otherwise.
    const QString& last = keyChange ? form.key : form.password;
    QStringList fields{form.user, form.password, form.repeat};
    if (keyChange)
        fields << form.key;
    // A field of only spaces counts as empty, though the texts that are sent are not trimmed.
    for (const QString& field : fields)
        if (field.trimmed().isEmpty())
            return clientAdminTexts::Required;
    if (last != form.repeat)
        return clientAdminTexts::Required;
    const struct {
        const QString& text;
        const char* caption;
        int length;
    } limits[] = {{form.user, "Admin Username", AdminTextLength},
                  {form.password, "Admin Password", AdminTextLength},
                  {form.key, "Server / Client Password", settings::KeyLength}};
    // Lengths are counted in QString characters, before ShortString ever sees the text.
    for (const auto& limit : limits)
        if (limit.text.size() > limit.length)
            return clientAdminTexts::TooLong.arg(QLatin1String(limit.caption)).arg(limit.length);
    return std::nullopt;
}

QString KeyChangeOutcome::summary() const {
    QString text;
    if (!switched)
        text = QStringLiteral("No PC took the new key, so the server keeps its own.");
    else if (learned.isEmpty() && unanswered.isEmpty())
        text = QStringLiteral("The server speaks the new key; no PC is listed.");
    else
        text = QStringLiteral("The server and %1 PC(s) speak the new key.").arg(learned.size());
    if (!unanswered.isEmpty())
        text += QStringLiteral(" Did not answer: %1.").arg(hosts(unanswered));
    return text;
}

KeyChange::KeyChange(ServerRuntime& runtime, QObject* parent) : QObject(parent), runtime_(runtime) {
    timer_.setInterval(CheckIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &KeyChange::check);
}

server::RemoteResult KeyChange::sendAdminInfo(const ClientAdminForm& form) {
    if (const auto why = refuseClientAdmin(form, false))
        return server::RemoteResult::refused(*why);
    return runtime_.remote().ChangeAdmin(adminInfo(form, false));
}

server::RemoteResult KeyChange::start(const ClientAdminForm& form) {
    if (running())
        return server::RemoteResult::refused(clientAdminTexts::Running);
    if (const auto why = refuseClientAdmin(form, true))
        return server::RemoteResult::refused(*why);
    server::TVornClass& hub = runtime_.hub();
    if (form.key == hub.settings().Key)
        return server::RemoteResult::refused(clientAdminTexts::SameKey);

    key_ = form.key;
    waitingFor_.clear();
    sessions::TVornClients& list = hub.VornClients();
    // Only PCs not marked unreachable are waited for; an unreachable PC still shows up as
    // unanswered in finish.
    for (int i = 0; i < list.Count(); ++i)
        if (list.GetItem(i)->Status() != net::TClientState::csUnreachable)
            waitingFor_.insert(list.GetItem(i)->Host());
    // Listening for the new key before it goes out: a PC may answer at once.
    hub.setPendingKey(key_);
    const server::RemoteResult result = runtime_.remote().ChangeAdmin(adminInfo(form, true));
    sent_ = result.sent;
    // The start time is read on the runtime's clock, the same clock check measures the 15 000 ms
    // wait against.
    startedAt_ = runtime_.clock().tickMs();
    timer_.start();
    return result;
}

void KeyChange::check() {
    if (!running())
        return;
    const QSet<QString>& learned = runtime_.hub().PendingKeyLearned();
    const bool allLearned =
        std::all_of(waitingFor_.begin(), waitingFor_.end(),
                    [&](const QString& host) { return learned.contains(host); });
    // When nobody is waited for, all_of is true, so the first tick, 250 ms after start, ends the
    // change.
    if (allLearned || runtime_.clock().tickMs() - startedAt_ >= WaitMs)
        finish();
}

void KeyChange::finish() {
    timer_.stop();
    server::TVornClass& hub = runtime_.hub();
    KeyChangeOutcome outcome;
    outcome.sent = sent_;
    sessions::TVornClients& list = hub.VornClients();
    for (int i = 0; i < list.Count(); ++i) {
        const QString& host = list.GetItem(i)->Host();
        (hub.PendingKeyLearned().contains(host) ? outcome.learned : outcome.unanswered) << host;
    }
    // Nobody to cut off, or somebody who learned it: the server follows.
    const bool take = outcome.unanswered.isEmpty() || !outcome.learned.isEmpty();
    QString why;
    // Example: with two PCs that learned the key and one silent, the server takes it; with none
    // learned and two silent, it keeps its own; with no PC listed at all, it takes it.
    if (take)
        outcome.switched = runtime_.settingsStore().SetKey(key_, &why);
    // The pending key is dropped in every case, including when SetKey failed and why holds its
    // reason.
    hub.setPendingKey({});
    key_.clear();
    if (outcome.switched)
        hub.PingRequest(); // every PC answers under the new key at once
    QString text = outcome.summary();
    if (!why.isEmpty())
        text += QLatin1Char(' ') + why;
    const QString type = lang::tx("Change Server/Client Password");
    // The log line carries the summary and the operator's name; the key never appears in it.
    runtime_.systemLog().Logyaz(
        type, QStringLiteral("%1: %2 (%3)").arg(type, text, runtime_.operatorName()));
    Q_EMIT finished(outcome);
}

} // namespace lanora::desk
