// lanora-ctl [--home DIR] [--operator NAME] COMMAND [ARG...] [--FLAG [VALUE]]...
//
// The front desk on the command line: turns its arguments into one request to the running
// server's control socket, prints the answer and exits 0 only when the server answered ok.
// Words become the request's "args" in order; "--name value" and "--name=value" become the
// field "name" ("--name" alone: true); after "--" every word is an argument.
//
// The request acts as the operator logged in at the server's window, or with --operator as
// that operator, whose password is the first line of standard input (asked for without echo
// on a terminal). Secrets a command needs follow on the next lines. After the command,
// --operator names the operator a command is about (a report's rows), sent as "cashier".
//
// A report in csv, html or pdf comes back as a document: written to --out FILE, or without it
// to standard output.

#include "platform/paths.h"
#include "settings/setting_table.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QSaveFile>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <termios.h>
#include <unistd.h>

using namespace lanora;

namespace {

constexpr int UsageError = 2;

struct Invocation {
    QString home;
    QJsonObject request;
    QString error;
};

void say(const QString& text) {
    std::fprintf(stderr, "lanora-ctl: %s\n", qPrintable(text));
}

Invocation parse(const QStringList& words) {
    Invocation inv;
    qsizetype i = 0;
    for (; i < words.size() && words.at(i).startsWith(QLatin1String("--")); ++i) {
        if (words.at(i) == QLatin1String("--home")) {
            if (i + 1 >= words.size()) {
                inv.error = QStringLiteral("--home needs a folder");
                return inv;
            }
            inv.home = words.at(++i);
        } else if (words.at(i) == QLatin1String("--operator")) {
            if (i + 1 >= words.size() || words.at(i + 1).startsWith(QLatin1String("--"))) {
                inv.error = QStringLiteral("--operator needs a name");
                return inv;
            }
            inv.request.insert(QStringLiteral("operator"), words.at(++i));
        } else {
            inv.error = QStringLiteral("unknown option %1").arg(words.at(i));
            return inv;
        }
    }
    if (i >= words.size()) {
        inv.error = QStringLiteral("no command given");
        return inv;
    }
    inv.request.insert(QStringLiteral("cmd"), words.at(i++));
    QJsonArray args;
    bool onlyArgs = false;
    for (; i < words.size(); ++i) {
        const QString& w = words.at(i);
        if (onlyArgs || !w.startsWith(QLatin1String("--"))) {
            args.append(w);
            continue;
        }
        if (w == QLatin1String("--")) {
            onlyArgs = true;
            continue;
        }
        const qsizetype eq = w.indexOf(QLatin1Char('='));
        QString name = w.mid(2, eq < 0 ? -1 : eq - 2);
        if (name == QLatin1String("operator"))
            name = QStringLiteral("cashier");
        if (name.isEmpty() || name == QLatin1String("cmd") || name == QLatin1String("args")) {
            inv.error = QStringLiteral("%1 is not an option").arg(w);
            return inv;
        }
        // Switches never take the next word, so "power --idle reboot" reads as it is meant.
        static const QStringList switches{
            QStringLiteral("all"),      QStringLiteral("game"),   QStringLiteral("guest"),
            QStringLiteral("idle"),     QStringLiteral("key"),    QStringLiteral("online"),
            QStringLiteral("playpay"),  QStringLiteral("reboot"), QStringLiteral("run"),
            QStringLiteral("shutdown"), QStringLiteral("unpaid")};
        QJsonValue value = true;
        if (eq >= 0)
            value = w.mid(eq + 1);
        else if (!switches.contains(name) && i + 1 < words.size() &&
                 !words.at(i + 1).startsWith(QLatin1String("--")))
            value = words.at(++i);
        inv.request.insert(name, value);
    }
    inv.request.insert(QStringLiteral("args"), args);
    return inv;
}

// One line from standard input; on a terminal it is asked for, a secret without echo.
std::optional<QString> readSecret(const char* prompt, bool hidden = true) {
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved{};
    if (terminal) {
        std::fprintf(stderr, "%s", prompt);
        std::fflush(stderr);
    }
    if (terminal && hidden) {
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    const bool got = bool(std::getline(std::cin, line));
    if (terminal && hidden) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fprintf(stderr, "\n");
    }
    if (!got)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool isSecretSetting(const QString& name) {
    if (const auto* s = settings::findSetting(settings::serverTable(), name))
        return s->flags & settings::Secret;
    if (const auto* s = settings::findSetting(settings::viewTable(), name))
        return s->flags & settings::Secret;
    return false;
}

// clientadmin [--key]: the PCs' administrator user name, password and with --key the new key,
// one per line; on a terminal the last of them is asked for twice.
QString addClientAdmin(QJsonObject& request) {
    const QJsonValue keyFlag = request.value(QStringLiteral("key"));
    const bool keyChange = keyFlag.isBool() && keyFlag.toBool();
    if ((!keyFlag.isUndefined() && !keyChange) ||
        !request.value(QStringLiteral("args")).toArray().isEmpty())
        return QStringLiteral("clientadmin reads the user name, the password and the key from "
                              "standard input, one per line: lanora-ctl clientadmin [--key]");
    const auto user = readSecret("Admin Username: ", false);
    const auto password = user ? readSecret("Admin Password: ") : std::nullopt;
    const auto newKey =
        password && keyChange ? readSecret("Server / Client Password: ") : std::nullopt;
    if (!password || (keyChange && !newKey))
        return keyChange ? QStringLiteral("give the user name, the password and the new key on "
                                          "standard input, one per line")
                         : QStringLiteral("give the user name and the password on standard "
                                          "input, one per line");
    if (::isatty(STDIN_FILENO) == 1 &&
        readSecret("Re-enter Password: ") != (keyChange ? newKey : password))
        return QStringLiteral("All fields are required. Passwords must be equal.");
    request.insert(QStringLiteral("adminUser"), *user);
    request.insert(QStringLiteral("adminPassword"), *password);
    if (keyChange)
        request.insert(QStringLiteral("newKey"), *newKey);
    return {};
}

// Secrets travel only on standard input: a command line is visible to every user of the
// machine and lands in shell histories.
QString addSecrets(QJsonObject& request) {
    const QString cmd = request.value(QStringLiteral("cmd")).toString();
    const QJsonArray args = request.value(QStringLiteral("args")).toArray();
    const QString sub = args.isEmpty() ? QString() : args.at(0).toString();
    // `member edit NAME --password` asks for the new password; a value after it is refused.
    const bool newPassword = cmd == QLatin1String("member") && sub == QLatin1String("edit") &&
                             request.value(QStringLiteral("password")) == QJsonValue(true);
    if (newPassword)
        request.remove(QStringLiteral("password"));
    static const QStringList secretFields{
        QStringLiteral("password"),         QStringLiteral("value"),
        QStringLiteral("operatorPassword"), QStringLiteral("adminUser"),
        QStringLiteral("adminPassword"),    QStringLiteral("newKey")};
    for (const QString& field : secretFields)
        if (request.contains(field))
            return QStringLiteral("passwords and values are read from standard input, not given "
                                  "as options");
    if (request.contains(QStringLiteral("operator"))) {
        const QJsonValue name = request.value(QStringLiteral("operator"));
        if (!name.isString() || name.toString().isEmpty())
            return QStringLiteral("--operator needs a name");
        const QByteArray prompt = QStringLiteral("Password of %1: ").arg(name.toString()).toUtf8();
        const auto password = readSecret(prompt.constData());
        if (!password)
            return QStringLiteral("no password of %1 on standard input").arg(name.toString());
        request.insert(QStringLiteral("operatorPassword"), *password);
    }
    const bool newMember =
        (cmd == QLatin1String("member") && sub == QLatin1String("add")) || newPassword;
    if ((cmd == QLatin1String("operator") && sub == QLatin1String("passwd") && args.size() == 2) ||
        newMember) {
        const auto first = readSecret("New password: ");
        if (!first)
            return QStringLiteral("no password on standard input");
        if (::isatty(STDIN_FILENO) == 1 && readSecret("Retype the new password: ") != first)
            return QStringLiteral("the two passwords differ");
        request.insert(QStringLiteral("password"), *first);
    } else if (cmd == QLatin1String("clientadmin")) {
        if (const QString why = addClientAdmin(request); !why.isEmpty())
            return why;
    } else if (cmd == QLatin1String("settings") && sub == QLatin1String("set")) {
        const QString name = args.size() > 1 ? args.at(1).toString() : QString();
        if (args.size() == 3 && isSecretSetting(name))
            return QStringLiteral("%1 is a password: give it on standard input "
                                  "(lanora-ctl settings set %1)")
                .arg(name);
        if (args.size() == 2) {
            const auto value = readSecret("Value: ");
            if (!value)
                return QStringLiteral("no value on standard input");
            request.insert(QStringLiteral("value"), *value);
        }
    }
    return {};
}

// Files are named on this side: a path is taken from the directory lanora-ctl runs in, and
// a capture is written here (the server never writes where a request asks).
struct LocalFiles {
    QString out; // --out FILE of a capture
    QString pdf; // --print FILE.pdf of a ticket batch
};

LocalFiles takeLocalFiles(QJsonObject& request) {
    LocalFiles local;
    local.out = request.take(QStringLiteral("out")).toString();
    const QString cmd = request.value(QStringLiteral("cmd")).toString();
    QJsonArray args = request.value(QStringLiteral("args")).toArray();
    // A batch printed into a file: the server sends the PDF, and it is written here.
    if (cmd == QLatin1String("tickets") && request.value(QStringLiteral("print")).isString()) {
        local.pdf = QFileInfo(request.take(QStringLiteral("print")).toString()).absoluteFilePath();
        request.insert(QStringLiteral("pdf"), true);
    }
    if ((cmd == QLatin1String("sendfile") || cmd == QLatin1String("update")) && !args.isEmpty()) {
        const qsizetype last = args.size() - 1;
        args[last] = QFileInfo(args.at(last).toString()).absoluteFilePath();
        request.insert(QStringLiteral("args"), args);
    }
    return local;
}

// A capture's bytes go to --out, a batch's PDF to --print FILE.pdf; the answer shown keeps
// neither.
QString saveBytes(QJsonObject& answer, const char* field, const QString& out) {
    const QJsonValue sent = answer.take(QString::fromLatin1(field));
    if (out.isEmpty() || !sent.isString())
        return {};
    const QByteArray data = QByteArray::fromBase64(sent.toString().toLatin1());
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return QStringLiteral("cannot write %1: %2").arg(out, file.errorString());
    return {};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lanora-ctl"));
    Invocation inv = parse(app.arguments().mid(1));
    if (inv.error.isEmpty())
        inv.error = addSecrets(inv.request);
    const LocalFiles local = takeLocalFiles(inv.request);
    if (!inv.error.isEmpty()) {
        say(inv.error);
        say(QStringLiteral("usage: lanora-ctl [--home DIR] [--operator NAME] COMMAND [ARG...] "
                           "[--FLAG [VALUE]]... (lanora-ctl help lists the commands)"));
        return UsageError;
    }

    const QString path = platform::HomeFolder(platform::HomeFolder::resolve(inv.home))
                             .file(platform::files::ControlSocket);
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected()) {
        say(QStringLiteral("cannot reach the server at %1: %2").arg(path, socket.errorString()));
        return UsageError;
    }
    socket.write(QJsonDocument(inv.request).toJson(QJsonDocument::Compact) + '\n');
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(-1)) {
            say(QStringLiteral("the server closed the connection without an answer"));
            return 1;
        }
    const QByteArray line = socket.readLine().trimmed();
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (!document.isObject()) {
        std::fprintf(stdout, "%s\n", line.constData());
        return 1;
    }
    QJsonObject answer = document.object();
    // A report's document without --out is the output itself.
    if (inv.request.value(QStringLiteral("cmd")) == QLatin1String("report") &&
        local.out.isEmpty() && answer.value(QStringLiteral("data")).isString()) {
        const QByteArray data =
            QByteArray::fromBase64(answer.value(QStringLiteral("data")).toString().toLatin1());
        std::fwrite(data.constData(), 1, size_t(data.size()), stdout);
        return answer.value(QStringLiteral("ok")).toBool() ? 0 : 1;
    }
    for (const auto& [field, out] : {std::pair{"data", local.out}, std::pair{"pdf", local.pdf}})
        if (const QString failed = saveBytes(answer, field, out); !failed.isEmpty()) {
            say(failed);
            return 1;
        }
    std::fprintf(stdout, "%s\n",
                 QJsonDocument(answer).toJson(QJsonDocument::Indented).trimmed().constData());
    return answer.value(QStringLiteral("ok")).toBool() ? 0 : 1;
}
