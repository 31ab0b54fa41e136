#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <csignal>

namespace lanora::e2e {

// How long a step of a real process may take before the test gives up on it.
inline constexpr int ProcessWaitMs = 20000;

// The program built beside the tests, unless the environment names another one.
inline QString program(const char* variable, const char* built) {
    const QByteArray given = qgetenv(variable);
    return given.isEmpty() ? QString::fromLocal8Bit(built) : QString::fromLocal8Bit(given);
}

inline QString serverProgram() {
    return program("LANORA_SERVER_BIN", LANORA_SERVER_PATH);
}
inline QString simulatorProgram() {
    return program("LANORA_CLIENTSIM_BIN", LANORA_CLIENTSIM_PATH);
}
inline QString ctlProgram() {
    return program("LANORA_CTL_BIN", LANORA_CTL_PATH);
}

// A child process that is ended and reaped whatever the test does (a stopped one is woken
// first so that the kill reaches it).
class Child {
public:
    Child(const QString& path, const QStringList& arguments) {
        process_.setProgram(path);
        process_.setArguments(arguments);
        process_.setReadChannel(QProcess::StandardError);
        process_.start();
    }
    ~Child() {
        if (process_.state() != QProcess::NotRunning) {
            signal(SIGCONT);
            process_.kill();
            process_.waitForFinished(ProcessWaitMs);
        }
    }
    QProcess& process() { return process_; }
    // Only to the child itself: a child that is no longer running has no id, and kill(0, ...)
    // would reach this test and everything in its process group.
    void signal(int number) {
        if (const pid_t pid = pid_t(process_.processId()); pid > 0)
            ::kill(pid, number);
    }

    // Reads the error output until it holds `text` or the process ends.
    bool waitForError(const QString& text) {
        const QDeadlineTimer deadline(ProcessWaitMs);
        while (!errors().contains(text)) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning)
                return false;
            process_.waitForReadyRead(100);
        }
        return true;
    }
    QString errors() {
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return errors_;
    }
    // SIGTERM, as a service manager stops the server.
    bool stop() {
        process_.terminate();
        return process_.waitForFinished(ProcessWaitMs);
    }

private:
    QProcess process_;
    QString errors_;
};

} // namespace lanora::e2e
