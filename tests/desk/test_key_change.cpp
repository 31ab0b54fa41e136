// The client program's administrator account and the change of the key, on a started server
// and the manual clock. The server binds its ports: skips outside scripts/netns-run.
#include "desk/control_commands.h"
#include "desk/key_change.h"
#include "desk/remote_commands.h"
#include "desk/server_runtime.h"
#include "net/cafe_record.h"
#include "net/client_data.h"
#include "net/payloads.h"
#include "server/vorn_class.h"

#include "support/event_loop.h"
#include "support/started_runtime.h"
#include "support/text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QSqlRecord>
#include <QTimer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace lanora;
using namespace lanora::desk;
using enum net::TClientState;
using lanora::test::s;

namespace {

// Seven characters, within the 10-character key limit that AFormThatCannotGoOutSendsNothing
// checks.
const QString NewKey = s("NEWKEY7");

// Fields are user, password, key and confirmation. Passing the key twice satisfies the key-change
// confirmation check.
ClientAdminForm keyForm(const QString& key = NewKey) {
    return {s("admin"), s("s3cret"), key, key};
}

class KeyChangeTest : public test::StartedRuntime {
protected:
    struct Pc {
        QString host;
        QString ip;
        std::unique_ptr<QUdpSocket> socket; // what the server sends to the PC
    };
    std::vector<Pc> pcs;
    std::optional<KeyChangeOutcome> outcome;
    QString keyBefore;

    // If the runtime did not start, no PCs or signal connection are set up, and the tests depend
    // on started() to skip.
    void SetUp() override {
        test::application();
        StartedRuntime::SetUp();
        if (!started())
            return;
        // The client program's account is set to distinct values, so the tests can show that a key
        // change leaves it untouched. keyBefore is captured before any change starts.
        runtime->settingsStore().server().AutoLog = true;
        runtime->settingsStore().server().ClientUsername = s("cafeadmin");
        runtime->settingsStore().server().ClientPassword = s("cafepass");
        runtime->setOperatorName(s("Ayla"));
        keyBefore = runtime->hub().settings().Key;
        addPc(s("PC1"), s("127.0.0.2"), csFree);
        addPc(s("PC2"), s("127.0.0.3"), csRunning);
        // outcome stays empty until KeyChange emits finished. Tests read its emptiness as "the
        // change is still open".
        QObject::connect(&runtime->keyChange(), &KeyChange::finished,
                         [this](const KeyChangeOutcome& o) { outcome = o; });
    }

    // Each PC gets a real UDP socket bound to its loopback address on the hub's RemotePort, so
    // datagrams the server sends to that PC can be read back in adminInfoAt. An ASSERT failing
    // here returns only from this helper.
    void addPc(const QString& host, const QString& ip, net::TClientState state) {
        sessions::TVornClient* c = runtime->hub().VornClients().Add(host);
        c->setIp(ip);
        c->setVersion(s("4.1.16"));
        c->setStatus(state);
        auto socket = std::make_unique<QUdpSocket>();
        ASSERT_TRUE(socket->bind(QHostAddress(ip), quint16(runtime->hub().settings().RemotePort)));
        pcs.push_back({host, ip, std::move(socket)});
    }

    // The PC reports under `key`, from `ip` (its own address unless given).
    void report(int pc, const QString& key, const QString& ip = {}) {
        // Builds a ping as the PC itself would send it, encoded under the given key, and feeds it
        // straight to OnData as if it came from that address. Index 1 reports Running and the rest
        // report Free, matching the states addPc gave PC1 and PC2.
        net::TClientData rec;
        rec.Key = net::TCafeKey::fromText(key);
        rec.Command = net::cmPing;
        rec.Info.SendMode = net::smServer;
        rec.Info.Host = net::THostName::fromText(pcs[size_t(pc)].host);
        rec.Info.Status = pc == 1 ? csRunning : csFree;
        rec.Info.Version = net::TCafeKey::fromText(s("4.1.16"));
        rec.Info.ResInt1 = 1;
        runtime->hub().OnData(rec.encode(), ip.isEmpty() ? pcs[size_t(pc)].ip : ip);
    }

    // The administrator record the PC was sent last.
    std::optional<net::TAdminInfo> adminInfoAt(int pc) {
        // Waits up to 2000 ms for anything to arrive, then drains every pending datagram and keeps
        // only the last admin-info payload. It returns empty if none came, which
        // AFormThatCannotGoOutSendsNothing relies on.
        QUdpSocket& socket = *pcs[size_t(pc)].socket;
        std::optional<net::TAdminInfo> last;
        test::runUntil([&] { return socket.hasPendingDatagrams(); }, 2000);
        while (socket.hasPendingDatagrams()) {
            const auto rec = net::readDatagram(socket.receiveDatagram().data());
            if (rec && rec->Command == net::cmAdminInfo)
                last = net::takePayload<net::TAdminInfo>(rec->Info.Data);
        }
        return last;
    }

    QString logged() {
        QStringList out;
        for (const QSqlRecord& row : runtime->database().rows(s("select DDesc from Logging"), {}))
            out << row.value(0).toString();
        return out.join(s("\n"));
    }

    // The key as the next start of the server reads it.
    QString storedKey() {
        // A fresh SettingsStore over the same registry and home reads what was persisted, not the
        // live hub settings, so this shows whether the key would survive a restart.
        settings::SettingsStore fresh(runtime->registry(), runtime->home(), clock);
        fresh.LoadSettings();
        return fresh.server().Key;
    }

    // Checks the new key, the administrator password and the old key, so neither key and no
    // password leaks into logs or answers.
    void expectSecretsKeptOut(const QString& text) {
        for (const QString& secret : {NewKey, s("s3cret"), keyBefore})
            EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
};

TEST_F(KeyChangeTest, ThePcsLearnTheKeyFirstAndTheServerFollowsOnceAllSpeakIt) {
    // start sends Tag 1 with the key to every listed PC. check before any reply must leave the
    // change running and the hub on the old key.
    ASSERT_TRUE(runtime->keyChange().start(keyForm()).sent);
    for (int pc : {0, 1}) {
        const auto info = adminInfoAt(pc);
        ASSERT_TRUE(info) << pc;
        EXPECT_EQ(info->Tag, 1);
        EXPECT_EQ(info->User.text(), s("admin"));
        EXPECT_EQ(info->Pass.text(), s("s3cret"));
        EXPECT_EQ(info->Key.text(), NewKey);
    }
    // Told, not yet answered: the server keeps its key.
    runtime->keyChange().check();
    EXPECT_TRUE(runtime->keyChange().running());
    EXPECT_EQ(runtime->hub().settings().Key, keyBefore);

    // A PC under the new key is understood while the others learn it; its report counts.
    report(0, NewKey);
    // While the change runs, a report under NewKey is not counted as a bad key, and its ping is
    // recorded as PC1's last command.
    EXPECT_EQ(runtime->hub().BadKeyCount(), 0u);
    EXPECT_EQ(runtime->hub().VornClients().GetFromHost(s("PC1"))->LastCommand(), net::cmPing);
    runtime->keyChange().check();
    EXPECT_TRUE(runtime->keyChange().running());
    EXPECT_FALSE(outcome);

    report(1, NewKey);
    // Once both listed PCs have reported under the new key, check ends the change. It switches the
    // live key, persists it and lists both as learned.
    runtime->keyChange().check();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(runtime->keyChange().running());
    EXPECT_TRUE(outcome->switched);
    EXPECT_EQ(outcome->learned, (QStringList{s("PC1"), s("PC2")}));
    EXPECT_TRUE(outcome->unanswered.isEmpty());
    EXPECT_EQ(runtime->hub().settings().Key, NewKey);
    EXPECT_EQ(storedKey(), NewKey);
    // The client program's account in the settings is not this command's.
    EXPECT_EQ(runtime->settingsStore().server().ClientUsername, s("cafeadmin"));
    EXPECT_EQ(runtime->settingsStore().server().ClientPassword, s("cafepass"));

    // From now on the old key is the other one.
    report(0, keyBefore);
    EXPECT_EQ(runtime->hub().BadKeyCount(), 1u);
    report(0, NewKey);
    EXPECT_EQ(runtime->hub().BadKeyCount(), 1u);
    EXPECT_TRUE(logged().contains(s("The server and 2 PC(s) speak the new key.")))
        << logged().toStdString();
    expectSecretsKeptOut(logged());
}

TEST_F(KeyChangeTest, ASilentPcIsWaitedForThenNamedAndStaysNamedAsCutOff) {
    ASSERT_TRUE(runtime->keyChange().start(keyForm()).sent);
    report(0, NewKey);
    // One millisecond short of WaitMs the change stays open. At exactly WaitMs it ends, and it
    // still switches because PC1 learned the key.
    clock.advanceMs(KeyChange::WaitMs - 1);
    runtime->keyChange().check();
    EXPECT_FALSE(outcome);
    clock.advanceMs(1);
    runtime->keyChange().check();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->switched);
    EXPECT_EQ(outcome->learned, QStringList{s("PC1")});
    EXPECT_EQ(outcome->unanswered, QStringList{s("PC2")});
    EXPECT_EQ(outcome->summary(),
              s("The server and 1 PC(s) speak the new key. Did not answer: PC2."));
    EXPECT_EQ(storedKey(), NewKey);
    EXPECT_TRUE(logged().contains(s("Did not answer: PC2. (Ayla)"))) << logged().toStdString();
    expectSecretsKeptOut(logged());

    // PC2 still speaks the old key: it is named as cut off.
    report(1, keyBefore);
    // PC2 reporting under the old key after the switch is the one PC listed by WrongKeyPcs.
    const auto cutOff = runtime->hub().WrongKeyPcs();
    ASSERT_EQ(cutOff.size(), 1);
    EXPECT_EQ(cutOff[0].host, s("PC2"));
}

// Taking a key nobody learned would cut off every PC: the server keeps its own. An unlisted
// sender, or a listed PC's name from another address, does not count as having learned it.
TEST_F(KeyChangeTest, WithoutAnyPcThatLearnedTheKeyTheServerKeepsItsOwn) {
    ASSERT_TRUE(runtime->keyChange().start(keyForm()).sent);
    report(0, NewKey, s("127.0.0.9"));
    EXPECT_EQ(runtime->hub().BadKeyCount(), 1u);
    clock.advanceMs(KeyChange::WaitMs);
    runtime->keyChange().check();
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->switched);
    EXPECT_EQ(outcome->unanswered, (QStringList{s("PC1"), s("PC2")}));
    EXPECT_EQ(runtime->hub().settings().Key, keyBefore);
    EXPECT_EQ(storedKey(), keyBefore);
    // The change is over: the new key is noise again.
    report(0, NewKey);
    EXPECT_EQ(runtime->hub().BadKeyCount(), 2u);
}

// A PC already unreachable is not waited for, but it did not learn the key either.
TEST_F(KeyChangeTest, AnUnreachablePcIsNotWaitedForButNamed) {
    // PC3 starts unreachable. check ends the change without the clock moving once PC1 and PC2
    // answer, and PC3 is the only unanswered PC.
    addPc(s("PC3"), s("127.0.0.4"), csUnreachable);
    ASSERT_TRUE(runtime->keyChange().start(keyForm()).sent);
    report(0, NewKey);
    report(1, NewKey);
    runtime->keyChange().check();
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->switched);
    EXPECT_EQ(outcome->unanswered, QStringList{s("PC3")});
}

TEST_F(KeyChangeTest, TheAdministratorAccountGoesOutAloneAndChangesNoKey) {
    // An empty key means sendAdminInfo goes out with Tag 0 and no key. No change runs, so even
    // after WaitMs no outcome arrives and the stored key is unchanged.
    const ClientAdminForm form{s("admin"), s("s3cret"), {}, s("s3cret")};
    ASSERT_TRUE(runtime->keyChange().sendAdminInfo(form).sent);
    for (int pc : {0, 1}) {
        const auto info = adminInfoAt(pc);
        ASSERT_TRUE(info) << pc;
        EXPECT_EQ(info->Tag, 0);
        EXPECT_EQ(info->User.text(), s("admin"));
        EXPECT_EQ(info->Pass.text(), s("s3cret"));
        EXPECT_TRUE(info->Key.text().isEmpty());
    }
    EXPECT_FALSE(runtime->keyChange().running());
    clock.advanceMs(KeyChange::WaitMs);
    runtime->keyChange().check();
    EXPECT_FALSE(outcome);
    EXPECT_EQ(storedKey(), keyBefore);
    EXPECT_EQ(runtime->settingsStore().server().ClientUsername, s("cafeadmin"));
}

TEST_F(KeyChangeTest, AFormThatCannotGoOutSendsNothing) {
    const QString twenty(20, QLatin1Char('u'));
    const QString required = clientAdminTexts::Required;
    // Usernames and passwords allow up to 20 characters, keys up to 10. Blank text counts as
    // missing. The fourth field confirms the password when keyChange is false and the key when it
    // is true, and it must match exactly: "pW" and "pw " are refused. A key change also needs a
    // password.
    const struct {
        bool keyChange;
        ClientAdminForm form;
        QString refusal; // empty: it goes out
    } cases[] = {
        {false, {s("admin"), s("pw"), {}, s("pw")}, {}},
        {false, {twenty, twenty, {}, twenty}, {}},
        {false, {s(" "), s("pw"), {}, s("pw")}, required},
        {false, {s("admin"), s("  "), {}, s("  ")}, required},
        {false, {s("admin"), s("pw"), {}, s("pW")}, required},
        {false, {s("admin"), s("pw"), {}, s("pw ")}, required},
        {false,
         {twenty + s("u"), s("pw"), {}, s("pw")},
         s("Admin Username has at most 20 characters.")},
        {false,
         {s("admin"), twenty + s("p"), {}, twenty + s("p")},
         s("Admin Password has at most 20 characters.")},
        {true, keyForm(), {}},
        {true, keyForm(s("TENCHARS10")), {}},
        {true, {s("admin"), s("pw"), {}, {}}, required},
        {true, {s("admin"), s("pw"), s("K1"), s("K2")}, required},
        {true, {s("admin"), {}, s("K1"), s("K1")}, required},
        {true, {s("admin"), s("pw"), s("K1"), s("pw")}, required},
        {true, keyForm(s("ELEVENCHARS")), s("Server / Client Password has at most 10 characters.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form.user.toStdString() + " " + c.form.key.toStdString());
        const auto refusal = refuseClientAdmin(c.form, c.keyChange);
        EXPECT_EQ(refusal.value_or(QString()), c.refusal);
    }

    // Refused at the desk: nothing leaves and no change starts.
    const quint32 sentBefore = runtime->hub().UDPSent();
    EXPECT_EQ(runtime->keyChange().start({s("admin"), s("pw"), s("K1"), s("K2")}).refusal,
              required);
    EXPECT_EQ(runtime->keyChange().sendAdminInfo({s("admin"), s("pw"), {}, s("x")}).refusal,
              required);
    EXPECT_EQ(runtime->keyChange().start(keyForm(keyBefore)).refusal, clientAdminTexts::SameKey);
    EXPECT_FALSE(runtime->keyChange().running());
    EXPECT_EQ(runtime->hub().UDPSent(), sentBefore);
    EXPECT_FALSE(adminInfoAt(0));

    // One change at a time.
    ASSERT_TRUE(runtime->keyChange().start(keyForm()).sent);
    EXPECT_EQ(runtime->keyChange().start(keyForm(s("OTHER"))).refusal, clientAdminTexts::Running);
}

// lanora-ctl clientadmin: the texts come as fields; the answer names PCs, never a secret.
TEST_F(KeyChangeTest, TheControlCommandAnswersWhenTheChangeHasEnded) {
    ControlCommands table;
    addRemoteCommands(table, *runtime);
    // Every answer passes through the secret check. Requests without "key" send only the
    // administrator account.
    auto run = [&](QJsonObject request) {
        request.insert(s("cmd"), s("clientadmin"));
        const QJsonObject answer = table.execute(request);
        expectSecretsKeptOut(QString::fromUtf8(QJsonDocument(answer).toJson()));
        return answer;
    };
    const QJsonObject admin =
        run({{s("adminUser"), s("admin")}, {s("adminPassword"), s("s3cret")}});
    EXPECT_TRUE(admin.value(s("ok")).toBool());
    EXPECT_TRUE(admin.value(s("sent")).toBool());

    const QJsonObject refused = run({{s("key"), true},
                                     {s("adminUser"), s("admin")},
                                     {s("adminPassword"), s("s3cret")},
                                     {s("newKey"), s("ELEVENCHARS")}});
    EXPECT_EQ(refused.value(s("error")).toString(),
              s("Server / Client Password has at most 10 characters."));

    // Both PCs take the key as soon as they hear it; the command waits for them.
    int answered = 0;
    // Every 10 ms the timer makes PC1 and then PC2 report under NewKey while execute waits, so the
    // command can only return after both have learned the key.
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        if (answered < 2)
            report(answered++, NewKey);
    });
    answering.start(10);
    const QJsonObject changed = run({{s("key"), true},
                                     {s("adminUser"), s("admin")},
                                     {s("adminPassword"), s("s3cret")},
                                     {s("newKey"), NewKey}});
    EXPECT_TRUE(changed.value(s("ok")).toBool())
        << changed.value(s("error")).toString().toStdString();
    EXPECT_TRUE(changed.value(s("switched")).toBool());
    EXPECT_EQ(changed.value(s("learned")).toArray(), (QJsonArray{s("PC1"), s("PC2")}));
    EXPECT_EQ(changed.value(s("unanswered")).toArray(), QJsonArray());
    EXPECT_EQ(storedKey(), NewKey);
}

} // namespace
