/*
 * Turns blocked termination signals into Qt signals: the mask keeps them pending, the signalfd
 * makes them readable, and the notifier calls the reader from the event loop. The same signal set
 * serves the mask and the descriptor, so the mask must be in place before a watcher is of use.
 */
#include "Tessal/Shell/TessalSignalWatcher.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <string>

#include "Platform/Log.h"

namespace tessal {
namespace {

sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}

}  // namespace

void TessalSignalWatcher::blockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TessalSignalWatcher::TessalSignalWatcher(QObject* parent) : QObject(parent) {
    const sigset_t set = terminationSignals();
    descriptor_ = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (descriptor_ < 0) {
        log::error("Application", "Could not watch the termination signals: " + std::to_string(errno));
        return;
    }
    notifier_ = new QSocketNotifier(descriptor_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TessalSignalWatcher::readSignals);
}

TessalSignalWatcher::~TessalSignalWatcher() {
    // Deleted before the close, so that the event loop never watches a closed descriptor.
    delete notifier_;
    if (descriptor_ >= 0) ::close(descriptor_);
}

void TessalSignalWatcher::readSignals() {
    signalfd_siginfo info{};
    // Drains the descriptor: SIGTERM and SIGINT pending together give two signals in one call. It
    // is non-blocking, so the read after the last one fails and ends the loop.
    while (::read(descriptor_, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        emit terminationRequested(static_cast<int>(info.ssi_signo));
}

}  // namespace tessal
