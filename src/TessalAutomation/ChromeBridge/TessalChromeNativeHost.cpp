#include "TessalAutomation/ChromeBridge/TessalChromeNativeHost.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

#include "Platform/SafeFile.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDiagnostics.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeFraming.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeHostConnection.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeOrigin.h"

namespace tessal {
namespace {

using Kind = TessalChromeBridgeError::Kind;

[[noreturn]] void failHost(Kind kind) { throw TessalChromeBridgeError(kind); }

void writeFrame(int output, std::string_view frame) {
    while (!frame.empty()) {
        ssize_t count = ::write(output, frame.data(), frame.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) failHost(Kind::unavailable);
        frame.remove_prefix(static_cast<std::size_t>(count));
    }
}

// Removes the session folder on every way out of the loop; a failed removal is
// reported on standard error and does not change the outcome.
class SessionCleanup {
public:
    SessionCleanup(const TessalChromeBridgeDirectory& root, const Uuid& id) : root_(root), id_(id) {}
    ~SessionCleanup() {
        try {
            TessalChromeBridgeMailbox::remove(root_, id_);
        } catch (...) {
            chrome_bridge::writeStandardError("Tessal Chrome bridge: session cleanup failed.\n");
        }
    }

private:
    const TessalChromeBridgeDirectory& root_;
    Uuid id_;
};

}  // namespace

void TessalChromeNativeHost::serve(const std::string& origin, const std::string& executable,
                                   const TessalChromeNativeHostStreams& streams) {
    const auto home = streams.home.empty() ? TessalChromeBridgePaths::home() : streams.home;
    const auto& clock = streams.clock;
    const std::string extensionID = TessalChromeNativeOrigin::validate(origin, executable, home);
    auto root = TessalChromeBridgeDirectory::open(TessalChromeBridgePaths::mailboxRoot(home), true, true);
    TessalChromeBridgeMailbox::removeAbandoned(root, clock->now());

    // Taken before the session folder appears, so that whoever sees the folder knows the
    // hello's time has started.
    const auto helloDeadline = clock->monotonicNow() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                           std::chrono::duration<double>(helloSeconds));

    const Uuid id = Uuid::random();
    TessalChromeNativeHostConnection connection(root, id, extensionID, clock);
    // Declared after the connection, so the folder goes while its lock is still held.
    SessionCleanup cleanup(root, id);
    ::signal(SIGPIPE, SIG_IGN);

    TessalChromeNativeFraming framing;
    bool accepted = false;
    std::string chunk(TessalChromeNativeFraming::readSize, '\0');

    while (true) {
        pollfd descriptors[2] = {{streams.input, POLLIN, 0}, {streams.signals, POLLIN, 0}};
        const int ready = ::poll(descriptors, streams.signals >= 0 ? 2 : 1, pollMilliseconds);
        if (ready < 0) {
            if (errno == EINTR) continue;
            failHost(Kind::unavailable);
        }
        if (streams.signals >= 0 && (descriptors[1].revents & POLLIN)) {
            // Asked to end: the same as the end of input.
            framing.finish();
            return;
        }
        const short events = descriptors[0].revents;
        if (events & (POLLERR | POLLNVAL)) failHost(Kind::unavailable);
        if (events & (POLLIN | POLLHUP)) {
            const ssize_t count = ::read(streams.input, chunk.data(), chunk.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                failHost(Kind::unavailable);
            }
            if (count == 0) {
                framing.finish();
                return;
            }
            auto messages = framing.append(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
            for (const auto& message : messages) connection.accept(message);
            if (!messages.empty()) accepted = true;
        }
        // Until a message (the hello) has come, every wake-up checks the deadline.
        if (!accepted && clock->monotonicNow() > helloDeadline) failHost(Kind::timeout);
        for (const auto& payload : connection.outgoing()) {
            writeFrame(streams.output, TessalChromeNativeFraming::frame(payload));
        }
    }
}

void TessalChromeNativeHost::run(const std::string& origin, const std::string& executable) {
    // Blocked before anything else, so that no such signal can end the process between
    // here and the loop; the loop reads them from the signalfd.
    sigset_t endings;
    sigemptyset(&endings);
    sigaddset(&endings, SIGTERM);
    sigaddset(&endings, SIGHUP);
    sigaddset(&endings, SIGINT);
    if (::sigprocmask(SIG_BLOCK, &endings, nullptr) != 0) failHost(Kind::unavailable);
    FileDescriptor signals(::signalfd(-1, &endings, SFD_CLOEXEC | SFD_NONBLOCK));
    if (!signals) failHost(Kind::unavailable);
    TessalChromeNativeHostStreams streams;
    streams.signals = signals.get();
    serve(origin, executable, streams);
}

}  // namespace tessal
