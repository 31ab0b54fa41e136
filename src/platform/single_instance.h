#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>

#include <functional>
#include <memory>

namespace lanora::platform {

// One server per home folder: a lock file there is held while the server runs. A second
// start finds it taken and, instead of starting, asks the running window to come forward
// through a small local socket beside the lock (a headless server simply does not answer).
class SingleInstance {
public:
    explicit SingleInstance(const QString& homeFolder);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process now holds the lock. A lock file that no running process holds
    // is taken over, whatever it says about who wrote it.
    bool acquire();
    // From the second start: asks the running instance to raise its window. True when it
    // listened.
    bool raiseRunning() const;
    // From the first start: calls raise whenever a later start asks. False when the socket
    // cannot be made.
    bool listen(std::function<void()> raise);

    QString lockPath() const;
    QString socketPath() const;

private:
    QString home_;
    QLockFile lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> raise_;
};

// The program's temporary folder is emptied at start, but only when no server of this user
// runs: servers of other home folders share the folder and may be using files in it. The
// returned guard keeps the user-wide claim while this server runs.
std::unique_ptr<QLockFile> wipeTemporaryFolder(const QString& folder);

} // namespace lanora::platform
