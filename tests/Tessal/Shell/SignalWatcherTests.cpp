/*
 * Blocks the termination signals, sends two to its own thread and expects the watcher to report
 * them from the event loop.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include "Tessal/Shell/TessalSignalWatcher.h"
#include "Tessal/Support/ShellTestSupport.h"

namespace tessal::test {
namespace {

TEST(SignalWatcher, ReportsTerminationSignalsOnTheEventLoop) {
    ensureGuiApplication();
    sigset_t previous;
    // With a null set this only reads the mask, which is put back at the end for later tests.
    pthread_sigmask(SIG_SETMASK, nullptr, &previous);
    TessalSignalWatcher::blockTerminationSignals();
    {
        TessalSignalWatcher watcher;
        ASSERT_TRUE(watcher.isWatching());
        std::vector<int> received;
        QObject::connect(&watcher, &TessalSignalWatcher::terminationRequested,
                         [&received](int signalNumber) { received.push_back(signalNumber); });
        // Directed at this thread, which blocks them: they wait for the signalfd.
        pthread_kill(pthread_self(), SIGTERM);
        pthread_kill(pthread_self(), SIGINT);
        EXPECT_TRUE(processEventsUntil([&received] { return received.size() == 2; }));
        // Sent as SIGTERM (15), then SIGINT (2), but pending standard signals are read lowest
        // number first.
        EXPECT_EQ(received, (std::vector<int>{SIGINT, SIGTERM}));
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace
}  // namespace tessal::test
