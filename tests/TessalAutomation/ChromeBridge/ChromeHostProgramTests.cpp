#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "Platform/Subprocess.h"
#include "Platform/Task.h"
#include "TessalAutomation/ChromeBridge/ChromeBridgeTestSupport.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeClient.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeMailbox.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePolicy.h"
#include "support/TestSupport.h"

namespace tessal {
namespace {

namespace fs = std::filesystem;
using test::chrome::frameOf;
using test::chrome::kHello;
using test::chrome::kOrigin;
using test::chrome::realPath;
using test::chrome::RegisteredHome;
using Policy = TessalChromeBridgePolicy;

const std::string kFailureLine = "Tessal Chrome bridge could not start or continue safely.\n";

// The built program sits in bin/ beside the test executables' folder.
fs::path programFolder() {
    return realPath(fs::path(*safe_file::resolvedPath("/proc/self/exe")).parent_path() / ".." / "bin");
}

template <class Ready>
bool within(std::chrono::seconds guard, Ready ready) {
    const auto until = std::chrono::steady_clock::now() + guard;
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

// Reads what is left on `fd` until its end.
std::string drain(int fd) {
    std::string bytes;
    char buffer[4096];
    while (true) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 30000) != 1) break;
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

// TessalChromeHost started as Chrome starts it: its path as argv[0], the origin as the one
// argument, a temporary HOME, framed standard input and output.
class ChromeHostProgramTest : public ::testing::Test {
protected:
    RegisteredHome setup{programFolder()};
    std::unique_ptr<Subprocess> host;

    std::unique_ptr<Subprocess> start(std::vector<std::string> arguments = {kOrigin}) const {
        SubprocessOptions options;
        options.executable = setup.executable.string();
        options.arguments = std::move(arguments);
        options.environment = test::environmentWith({{"HOME", setup.home.string()}});
        options.standardInput = SubprocessOptions::Stream::pipe;
        options.standardOutput = SubprocessOptions::Stream::pipe;
        options.standardError = SubprocessOptions::Stream::pipe;
        return Subprocess::spawn(options);
    }
    void send(Subprocess& process, const std::string& payload) const {
        const std::string frame = frameOf(payload);
        ASSERT_EQ(::write(process.standardInput(), frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    }
    std::string receive(Subprocess& process) const {
        std::string bytes;
        auto take = [&](std::size_t count) {
            while (bytes.size() < count) {
                pollfd ready{process.standardOutput(), POLLIN, 0};
                if (::poll(&ready, 1, 30000) != 1) return false;
                char buffer[4096];
                const ssize_t got =
                    ::read(process.standardOutput(), buffer, std::min(sizeof buffer, count - bytes.size()));
                if (got <= 0) return false;
                bytes.append(buffer, static_cast<std::size_t>(got));
            }
            return true;
        };
        if (!take(4)) return {};
        const auto* header = reinterpret_cast<const unsigned char*>(bytes.data());
        if (!take(4 + (header[0] | header[1] << 8 | header[2] << 16 | std::size_t(header[3]) << 24))) return {};
        return bytes.substr(4);
    }
    std::vector<fs::path> sessionFolders() const {
        std::vector<fs::path> folders;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(setup.mailboxRoot(), error)) folders.push_back(entry.path());
        return folders;
    }
    bool greeted(std::size_t folders = 1) const {
        auto found = sessionFolders();
        return found.size() == folders && std::all_of(found.begin(), found.end(),
                                                      [](const fs::path& f) { return fs::exists(f / "session.json"); });
    }
    static int exitCode(Subprocess& process) { return Subprocess::exitCode(process.wait()); }
};

TEST_F(ChromeHostProgramTest, ProgramNeedsNoDesktopLibrary) {
    auto readelf = Subprocess::run({.executable = "/usr/bin/readelf", .arguments = {"-d", setup.executable.string()}});
    ASSERT_EQ(readelf.exitCode, 0);
    for (const char* library : {"libatspi", "libX11", "libxcb", "libXtst", "libQt"}) {
        EXPECT_EQ(readelf.output.find(library), std::string::npos) << library;
    }
}

// Chrome starts the host for every connection: it loads only the libraries of the
// adapters it uses.
TEST_F(ChromeHostProgramTest, ProgramLoadsNoLibraryItDoesNotUse) {
    auto readelf = Subprocess::run({.executable = "/usr/bin/readelf", .arguments = {"-d", setup.executable.string()}});
    ASSERT_EQ(readelf.exitCode, 0);
    for (const char* library :
         {"libcurl", "libcrypto", "libsecret", "libglib", "libtesseract", "libpoppler", "libwebp", "libicui18n"}) {
        EXPECT_EQ(readelf.output.find(library), std::string::npos) << library;
    }
}

TEST_F(ChromeHostProgramTest, RelaysRequestsAnswersAndCancellations) {
    host = start();
    send(*host, kHello);
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return greeted(); }));

    TessalChromeBridgeClient client(setup.mailboxRoot());
    const auto sessions = client.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions.front().id.text(), sessionFolders().front().filename().string());
    EXPECT_EQ(sessions.front().extensionID, test::chrome::kExtensionID);

    // A "tabs" request round-trips: the test answers the forwarded frame.
    const auto request = TessalChromeBridgeRequest::make("tabs", {});
    std::optional<TessalChromeBridgeResponse> response;
    Task caller([&] { response = client.send(request, sessions.front().id); });
    const std::string forwarded = receive(*host);
    ASSERT_FALSE(forwarded.empty());
    EXPECT_EQ(Policy::decode<TessalChromeBridgeRequest>(forwarded), request);
    send(*host, R"({"version":1,"id":")" + request.id.text() + R"(","ok":true,"result":{"tabs":[{"id":1}]}})");
    caller.join();
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->ok);
    EXPECT_EQ(response->result->objectValue()->at("tabs").arrayValue()->size(), 1u);

    // A cancelled wait reaches the stream as one cancel signal.
    const auto second = TessalChromeBridgeRequest::make("tabs", {});
    Task waiting([&] {
        try {
            client.send(second, sessions.front().id);
        } catch (const CancellationError&) {
        }
    });
    EXPECT_EQ(Policy::decode<TessalChromeBridgeRequest>(receive(*host)).id, second.id);
    waiting.cancel();
    waiting.join();
    EXPECT_EQ(receive(*host), R"({"version":1,"type":"cancel","id":")" + second.id.text() + "\"}");

    host->closeStandardInput();
    EXPECT_EQ(drain(host->standardOutput()), "");  // nothing more: exactly one cancel
    EXPECT_EQ(exitCode(*host), 0);
    EXPECT_EQ(drain(host->standardError()), "");
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeHostProgramTest, TerminationByTheBrowserCleansUp) {
    host = start();
    send(*host, kHello);
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return greeted(); }));
    host->kill(SIGTERM);
    EXPECT_EQ(exitCode(*host), 0);
    EXPECT_EQ(drain(host->standardError()), "");
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeHostProgramTest, AKilledHostsFolderIsPrunedByTheNextHost) {
    host = start();
    send(*host, kHello);
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return greeted(); }));
    host->kill(SIGKILL);
    host->wait();
    const auto left = sessionFolders();
    ASSERT_EQ(left.size(), 1u);
    test::writeFile(left.front() / "requests" / "interrupted.tmp", "partial");

    // A minute later the next host (or the client) removes it; a younger one stays.
    auto second = start();
    send(*second, kHello);
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return greeted(2); }));
    second->closeStandardInput();
    EXPECT_EQ(exitCode(*second), 0);
    EXPECT_EQ(sessionFolders(), left);

    const timespec old[2] = {{::time(nullptr) - 120, 0}, {::time(nullptr) - 120, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, left.front().c_str(), old, 0), 0);
    auto third = start();
    send(*third, kHello);
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return greeted(1) && sessionFolders() != left; }));
    third->closeStandardInput();
    EXPECT_EQ(exitCode(*third), 0);
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeHostProgramTest, ClosedOutputEndsWithTheFailureLine) {
    host = start();
    send(*host, kHello);
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return greeted(); }));
    host->takeStandardOutput().reset();
    auto root = TessalChromeBridgeDirectory::open(setup.mailboxRoot(), false, true);
    TessalChromeBridgeMailbox mailbox(root, *Uuid::parse(sessionFolders().front().filename().string()), false);
    const auto request = TessalChromeBridgeRequest::make("tabs", {});
    mailbox.requests.write(TessalChromeBridgeMailbox::fileName(request.id), Policy::encode(request), false);
    EXPECT_EQ(exitCode(*host), 1);
    EXPECT_EQ(drain(host->standardError()), kFailureLine);
    EXPECT_TRUE(sessionFolders().empty());
}

TEST_F(ChromeHostProgramTest, CommandLineNeedsExactlyTheOrigin) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        std::string error;
    };
    const Case cases[] = {
        {"no argument", {}, 1, kFailureLine},
        {"two arguments", {kOrigin, "--parent-window=0"}, 1, kFailureLine},
        {"another extension", {"chrome-extension://" + std::string(32, 'b') + "/"}, 1, kFailureLine},
        {"the origin, input closed at once", {kOrigin}, 0, ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        auto process = start(row.arguments);
        process->closeStandardInput();
        EXPECT_EQ(exitCode(*process), row.status);
        EXPECT_EQ(drain(process->standardOutput()), "");
        EXPECT_EQ(drain(process->standardError()), row.error);
        EXPECT_TRUE(sessionFolders().empty());
    }
}

TEST_F(ChromeHostProgramTest, WaitsTenSecondsForTheHello) {
    host = start();
    ASSERT_TRUE(within(std::chrono::seconds(30), [&] { return sessionFolders().size() == 1; }));
    EXPECT_EQ(exitCode(*host), 1);
    EXPECT_EQ(drain(host->standardError()), kFailureLine);
    EXPECT_TRUE(sessionFolders().empty());
}

}  // namespace
}  // namespace tessal
