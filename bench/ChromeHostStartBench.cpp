// TessalChromeHost from its start to the end of its first exchange, as Chrome starts it:
// its path as argv[0], the origin as its argument, a registered home, and standard input
// holding the extension's hello and then its end. The host greets (its session folder
// and record appear), sees the end of input, removes the folder and exits; the time to
// its exit bounds the time to its first answer. Printed: minimum and median over
// `--rounds=N` starts (21 unless given), the same for /bin/true (what starting any
// program costs here), and the host's peak resident size once it has greeted (read
// from /proc while it waits for more input). `--host=PATH` runs another build of the
// host. Pin the run (taskset -c 3 ...).

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Platform/SafeFile.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgePaths.h"
#include "TessalAutomation/ChromeBridge/TessalChromeNativeRegistration.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kExtensionID = "abcdefghijklmnopabcdefghijklmnop";
constexpr std::string_view kOrigin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
constexpr std::string_view kHello = R"({"version":1,"type":"hello"})";

std::string frameOf(std::string_view payload) {
    std::string bytes;
    const auto length = static_cast<std::uint32_t>(payload.size());
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((length >> shift) & 0xff));
    bytes.append(payload);
    return bytes;
}

struct Start {
    double milliseconds = 0;
    long peakResidentKiB = 0;  // when asked for
    int status = -1;
};

long peakResidentKiB(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    }
    return 0;
}

// Whether the host's session record is in the mailbox.
bool greeted(const fs::path& home) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(tessal::TessalChromeBridgePaths::mailboxRoot(home), error)) {
        if (fs::exists(entry.path() / "session.json", error)) return true;
    }
    return false;
}

// One start of `program` with HOME at `home`: with `measureMemory`, input stays open
// until the host has greeted and its peak resident size has been read.
Start startOnce(const fs::path& program, const fs::path& home, bool measureMemory = false) {
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) return {};
    const std::string hello = frameOf(kHello);
    // The frame fits the pipe's buffer, so it is there before the host starts.
    if (::write(input[1], hello.data(), hello.size()) != static_cast<ssize_t>(hello.size())) return {};
    if (!measureMemory) ::close(input[1]);

    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).substr(0, 5) != "HOME=") environment.emplace_back(*entry);
    }
    environment.push_back("HOME=" + home.string());
    std::vector<char*> environmentPointers;
    for (auto& entry : environment) environmentPointers.push_back(entry.data());
    environmentPointers.push_back(nullptr);
    std::string path = program.string();
    std::string origin(kOrigin);
    char* arguments[] = {path.data(), origin.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environmentPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (spawned != 0) {
        if (measureMemory) ::close(input[1]);
        return {};
    }
    Start result;
    if (measureMemory) {
        for (int wait = 0; wait < 5000 && !greeted(home); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        result.peakResidentKiB = peakResidentKiB(child);
        ::close(input[1]);
    }
    if (::waitpid(child, &result.status, 0) != child) return {};
    result.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    return result;
}

struct Summary {
    std::vector<double> times;
    bool failed = false;

    void add(const Start& start) {
        if (!WIFEXITED(start.status) || WEXITSTATUS(start.status) != 0) failed = true;
        times.push_back(start.milliseconds);
    }
    double minimum() const { return *std::min_element(times.begin(), times.end()); }
    double median() const {
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    fs::path hostPath = fs::path(*tessal::safe_file::resolvedPath("/proc/self/exe")).parent_path().parent_path() /
                        "bin" / "TessalChromeHost";
    for (int index = 1; index < argc; ++index) {
        std::string_view argument = argv[index];
        if (argument.substr(0, 9) == "--rounds=") rounds = std::atoi(argv[index] + 9);
        if (argument.substr(0, 7) == "--host=") hostPath = argument.substr(7);
    }
    if (rounds < 1) rounds = 1;
    hostPath = *tessal::safe_file::resolvedPath(hostPath);
    char pattern[] = "/tmp/tessal-chrome-host-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    const fs::path home = *tessal::safe_file::resolvedPath(pattern);
    tessal::TessalChromeNativeRegistration::registerHost(std::string(kExtensionID), hostPath.parent_path(), home);

    // The host and the empty program in turn.
    Summary host;
    Summary empty;
    for (int round = 0; round < rounds; ++round) {
        host.add(startOnce(hostPath, home));
        empty.add(startOnce("/bin/true", home));
    }
    const Start memory = startOnce(hostPath, home, true);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    std::printf(
        "%s\nstart to first answer: min %.2f ms, median %.2f ms over %d starts (/bin/true: min %.2f ms, "
        "median %.2f ms)\npeak resident size after the greeting: %.1f MB\n%s",
        hostPath.c_str(), host.minimum(), host.median(), rounds, empty.minimum(), empty.median(),
        static_cast<double>(memory.peakResidentKiB) / 1024.0, host.failed ? "A start did not end well.\n" : "");
    return host.failed ? 1 : 0;
}
