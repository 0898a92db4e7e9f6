/*
 * Runs the whole host loop on its own thread, with three pipes in place of the browser's input and
 * output and the signal channel, and checks how the loop ends and what it leaves on disk. A test
 * usually sends a hello, waits until session.json appears, then brings about an ending and joins
 * the thread through end(). The waiting matters, because the host works concurrently and its files
 * appear at no fixed moment. For each ending tested here, the session folder must be gone after
 * the join.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "Platform/Clock.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeRequest.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeHost.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::chrome::frameOf;
using test::chrome::kHello;
using test::chrome::Kind;
using test::chrome::kOrigin;
using test::chrome::RegisteredHome;

// Waits (at most ten seconds, a guard against a hung test) until `ready` holds.
template <class Ready>
bool eventually(Ready ready) {
    for (int i = 0; i < 1000; ++i) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

// The host loop on a thread of its own, over pipes that stand in for the browser.
class ChromeNativeHostLoopTest : public ::testing::Test {
protected:
    RegisteredHome setup;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(Date::now());
    // The host gets bare numbers for input, output and signals, so the fixture must keep those
    // three open until the thread has been joined.
    FileDescriptor input, toHost, fromHost, output, signals, signalSender;
    std::thread host;
    // Written by the host thread and read only after join(), which orders the two, so it needs no
    // lock.
    std::exception_ptr failure;
    std::atomic<bool> ended = false;

    void SetUp() override {
        int pipes[3][2];
        for (auto& pipe : pipes) ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
        input.reset(pipes[0][0]);
        toHost.reset(pipes[0][1]);
        fromHost.reset(pipes[1][0]);
        output.reset(pipes[1][1]);
        signals.reset(pipes[2][0]);
        signalSender.reset(pipes[2][1]);
        TessalChromeNativeHostStreams streams{input.get(), output.get(), signals.get(), clock, setup.home};
        host = std::thread([this, streams] {
            // An exception that left the thread function would end the whole test program, so it
            // is kept for end() to rethrow.
            try {
                TessalChromeNativeHost::serve(kOrigin, setup.executable.string(), streams);
            } catch (...) {
                failure = std::current_exception();
            }
            ended = true;
        });
    }
    void TearDown() override {
        // Gives a host that is still running its end of input; otherwise the join could wait for
        // ever. The thread is not joinable if end() has already joined it or SetUp() failed before
        // starting it.
        toHost.reset();
        if (host.joinable()) host.join();
    }

    void send(const std::string& bytes) {
        ASSERT_EQ(::write(toHost.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Joins the host and returns how it ended: nullopt for a normal return.
    std::optional<Kind> end() {
        // This does not make the host stop: the test must have caused an ending first, and may
        // call it once, since joining twice throws. An exception other than a bridge error passes
        // through and fails the test.
        host.join();
        if (!failure) return std::nullopt;
        try {
            std::rethrow_exception(failure);
        } catch (const TessalChromeBridgeError& error) {
            return error.kind();
        }
    }
    std::vector<fs::path> sessionFolders() const {
        std::vector<fs::path> folders;
        std::error_code error;
        // With the error code, a mailbox root that does not exist yet yields no entries instead of
        // throwing.
        for (const auto& entry : fs::directory_iterator(setup.mailboxRoot(), error)) folders.push_back(entry.path());
        return folders;
    }
    bool greeted() const {
        auto folders = sessionFolders();
        return folders.size() == 1 && fs::exists(folders.front() / "session.json");
    }
    // Returns the payload, or an empty string after ten seconds without data, at end of file or on
    // a read error.
    std::string readFrame() {
        std::string bytes;
        auto take = [&](std::size_t count) {
            // count is the total wanted in bytes, not an addition, and no read asks for more, so a
            // following frame stays in the pipe.
            while (bytes.size() < count) {
                pollfd ready{fromHost.get(), POLLIN, 0};
                if (::poll(&ready, 1, 10000) != 1) return false;
                char buffer[4096];
                const ssize_t got = ::read(fromHost.get(), buffer, std::min(sizeof buffer, count - bytes.size()));
                if (got <= 0) return false;
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
            return true;
        };
        if (!take(4)) return {};
        const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
        // Low byte first: 02 00 00 00 gives 2, and take(6) follows. The top byte is widened before
        // its shift, which could otherwise reach the sign bit of an int. The length must be
        // computed before more bytes are appended, because that may move the buffer header points
        // into.
        const std::size_t length = header[0] | header[1] << 8 | header[2] << 16 | std::size_t(header[3]) << 24;
        if (!take(4 + length)) return {};
        return bytes.substr(4);
    }
};

TEST_F(ChromeNativeHostLoopTest, ClosedInputEndsCleanlyAndRemovesTheSession) {
    send(frameOf(kHello));
    ASSERT_TRUE(eventually([&] { return greeted(); }));
    toHost.reset();
    EXPECT_EQ(end(), std::nullopt);
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeNativeHostLoopTest, InputEndingInsideAFrameFailsAfterCleanUp) {
    send(frameOf(kHello) + frameOf("{\"version\":1}").substr(0, 6));
    ASSERT_TRUE(eventually([&] { return greeted(); }));
    toHost.reset();
    EXPECT_EQ(end(), Kind::invalidMessage);
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeNativeHostLoopTest, AnEndingSignalIsTheEndOfInput) {
    send(frameOf(kHello));
    ASSERT_TRUE(eventually([&] { return greeted(); }));
    // The input pipe stays open, so the byte on the signal pipe alone must end the loop.
    ASSERT_EQ(::write(signalSender.get(), "x", 1), 1);
    EXPECT_EQ(end(), std::nullopt);
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeNativeHostLoopTest, NoHelloWithinTenSecondsIsATimeOut) {
    // The folder shows that the host is running before the clock is moved.
    ASSERT_TRUE(eventually([&] { return sessionFolders().size() == 1; }));
    clock->advance(std::chrono::seconds(9));
    send(frameOf("{\"version\":1").substr(0, 3));  // bytes, but no message
    EXPECT_FALSE(greeted());
    // The partial header does not restart the wait: 9 s plus 1.001 s exceeds ten seconds from the
    // start, though only 1.001 s follow the bytes.
    clock->advance(std::chrono::milliseconds(1001));
    EXPECT_EQ(end(), Kind::timeout);
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeNativeHostLoopTest, RelaysARequestAndItsAnswer) {
    send(frameOf(kHello));
    ASSERT_TRUE(eventually([&] { return greeted(); }));
    auto root = TessalChromeBridgeDirectory::open(setup.mailboxRoot(), false, true);
    const auto id = *Uuid::parse(sessionFolders().front().filename().string());
    TessalChromeBridgeMailbox mailbox(root, id, false);
    const auto request = TessalChromeBridgeRequest::make("tabs", {}, clock->now());
    const std::string name = TessalChromeBridgeMailbox::fileName(request.id);
    mailbox.requests.write(name, TessalChromeBridgePolicy::encode(request), false);
    EXPECT_EQ(readFrame(), TessalChromeBridgePolicy::encode(request));
    const std::string reply = R"({"version":1,"id":")" + request.id.text() + R"(","ok":true,"result":[]})";
    send(frameOf(reply));
    ASSERT_TRUE(eventually([&] { return mailbox.responses.read(name).has_value(); }));
    EXPECT_EQ(mailbox.responses.read(name), reply);
}

TEST_F(ChromeNativeHostLoopTest, ClosedOutputFailsInsteadOfKillingTheProcess) {
    send(frameOf(kHello));
    ASSERT_TRUE(eventually([&] { return greeted(); }));
    // With no reader left, a write to the pipe raises SIGPIPE, which kills a process by default;
    // the host has to report an error instead. The request below gives it something to write.
    fromHost.reset();
    auto root = TessalChromeBridgeDirectory::open(setup.mailboxRoot(), false, true);
    TessalChromeBridgeMailbox mailbox(root, *Uuid::parse(sessionFolders().front().filename().string()), false);
    const auto request = TessalChromeBridgeRequest::make("tabs", {}, clock->now());
    mailbox.requests.write(TessalChromeBridgeMailbox::fileName(request.id), TessalChromeBridgePolicy::encode(request),
                           false);
    EXPECT_EQ(end(), Kind::unavailable);
    EXPECT_TRUE(sessionFolders().empty());
}

}  // namespace
}  // namespace tessal
