/*
 * Bridges POSIX signals into Qt. The handler writes the signal number as one byte into a socket
 * pair, and a QSocketNotifier on the other end reads it in the event loop and emits received. The
 * descriptors live in a file-level array that the handler, constructor and destructor all share.
 */
#include "app/unix_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanora::app {

namespace {
int pipeFds[2] = {-1, -1};

// Calls only write, which may be used inside a signal handler; a failed write is ignored.
void onSignal(int signal) {
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
}
} // namespace

UnixSignals::UnixSignals(std::initializer_list<int> signals, QObject* parent) : QObject(parent) {
    // If the pair cannot be made, no handler is installed and received is never emitted.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeFds) != 0)
        return;
    notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(pipeFds[0], &byte, 1) == 1)
            Q_EMIT received(byte);
    });
    for (int s : signals) {
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        ::sigaction(s, &sa, nullptr);
    }
}

UnixSignals::~UnixSignals() {
    delete notifier_;
    for (int& fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

} // namespace lanora::app
