#pragma once

#include "server/remote_control.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

namespace lanora::desk {

class ServerRuntime;

// What the operator typed into "Admin Information" (user, password, the password again) or
// into "Server / Client Password" (user, password, the new key, the key again).
struct ClientAdminForm {
    QString user;
    QString password;
    QString key;    // the new key; unused for the administrator information
    QString repeat; // the last field again
};

namespace clientAdminTexts {
inline const QString Required = QStringLiteral("All fields are required. Passwords must be equal.");
inline const QString TooLong = QStringLiteral("%1 has at most %2 characters.");
inline const QString SameKey = QStringLiteral("The server and the PCs speak this key already.");
inline const QString Running = QStringLiteral("A change of the key is under way.");
} // namespace clientAdminTexts

// Why the form cannot go out, in the operator's words (untranslated). A text longer than its
// field is refused rather than cut: a cut key would not be the key the operator typed.
std::optional<QString> refuseClientAdmin(const ClientAdminForm& form, bool keyChange);

// How a change of the key ended.
struct KeyChangeOutcome {
    bool sent = false;       // the new key reached at least one PC
    bool switched = false;   // the server speaks the new key
    QStringList learned;     // listed PCs that spoke the new key, by host
    QStringList unanswered;  // listed PCs that did not, and are cut off if the server switched
    QString summary() const; // for the operator and the log; never the key
};

// The client program's administrator account and the key the server and the PCs share.
// The administrator information goes to every listed PC and that is all. A new key goes to
// every listed PC first; the server takes it only once the PCs speak it, so that a key
// change cuts off only the PCs that refused it (another administrator account) or were not
// there, and those are named. The settings `CLNUser` and `CLNPass` stay as they are.
class KeyChange : public QObject {
    Q_OBJECT
public:
    // How long the server waits for PCs that stay silent under the new key, and how often it
    // looks, on the runtime's clock.
    static constexpr qint64 WaitMs = 15'000;
    static constexpr int CheckIntervalMs = 250;

    explicit KeyChange(ServerRuntime& runtime, QObject* parent = nullptr);

    // "Change Admin Information": sends the account to every listed PC.
    server::RemoteResult sendAdminInfo(const ClientAdminForm& form);

    // "Change Server/Client Password": sends the key and starts waiting; finished() tells
    // the end. A refusal sends nothing.
    server::RemoteResult start(const ClientAdminForm& form);
    bool running() const { return timer_.isActive(); }
    // The timer's handler, also for tests: ends the change once every PC waited for speaks
    // the new key, or the wait is over. Without any PC that learned it the server keeps its
    // key, since taking it would cut off every PC.
    void check();

Q_SIGNALS:
    void finished(const KeyChangeOutcome& outcome);

private:
    void finish();

    ServerRuntime& runtime_;
    QTimer timer_;
    QString key_;
    QSet<QString> waitingFor_; // hosts reachable when the key went out
    qint64 startedAt_ = 0;
    bool sent_ = false;
};

} // namespace lanora::desk
