// How fast the application shows its main window and how much memory it holds then: the
// built Tessal program itself, started over a private home folder whose history holds one
// chat of 100 messages (50 questions and their replies), opened by its link. Reports the
// time from the exec of the program to the main window's first frame, and the program's
// resident memory (VmRSS) a second after that frame; first with the renderer the
// application chooses on this machine, then with each renderer named. Every start runs
// in a process group of its own, which is ended and checked empty afterwards, so that no
// child (a bus, an engine) is left behind. Without a session bus the benchmark runs
// itself under dbus-run-session, whose bus ends with it. Budgets: the first frame within
// 300 ms and at most 120 MB resident with the renderer chosen. Run by hand under a display
// (Xvfb will do): build-release/bench/AppStartBench [runs] [path of Tessal]

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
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
#include <thread>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Support/SessionBus.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalApp/Core/TessalAppStoragePaths.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

extern char** environ;

namespace {

using namespace tessal;

long long monotonicNanoseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

// VmRSS of `process` in KiB, or -1.
long residentKilobytes(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// A chat of 100 messages, questions and replies with a heading, a list and code, as the
// only chat of the history at `storage`; returns its link.
std::string writeOpenChat(const TessalAppStoragePaths& storage) {
    Conversation chat;
    chat.id = Uuid::random();
    chat.title = "An open chat";
    chat.updatedAt = Date::now();
    chat.mode = "Chat";
    for (int turn = 0; turn < 50; ++turn) {
        chat.messages.emplace_back(Uuid::random(), "user", "Question " + std::to_string(turn) + ": how does it work?");
        ResponseActivity activity(chat.updatedAt);
        activity.finish(ResponseActivity::State::completed, chat.updatedAt);
        chat.messages.emplace_back(Uuid::random(), "assistant",
                                   "## Answer " + std::to_string(turn) +
                                       "\n\nIt works in **three** steps:\n\n- read the input\n- think it over\n"
                                       "- write the answer\n\n```cpp\nint main() { return 0; }\n```\n",
                                   activity);
    }
    TessalConversationHistoryStore{storage.historyFile()}.save({chat});
    return TessalChatDeepLink{chat.id}.url();
}

struct Figures {
    double frame = 0;   // exec to the first frame, ms
    long resident = 0;  // KiB a second after it
    std::string drawnWith;
    bool leftNothing = true;
};

// Ends the process group `group` (the program first, as a desktop would, then whatever
// remains) and reaps `leader`; false when a member outlived a kill.
bool endGroup(pid_t group, pid_t leader) {
    ::kill(-group, SIGTERM);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(leader, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-group, SIGKILL);
            ::waitpid(leader, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Children reparented away from the program still carry its group.
    bool empty = ::kill(-group, 0) != 0;
    if (!empty) {
        ::kill(-group, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return empty;
}

// One measured start of `program` in a fresh process over a private home folder.
bool runOnce(const std::string& program, const std::string& renderer, Figures& figures) {
    char folderTemplate[] = "/tmp/tessal-start-bench-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return false;
    const std::string home(folder);
    const auto storage = TessalAppStoragePaths::resolve(home + "/data", home);
    StoragePaths::createPrivateDirectory(storage.directory);
    const std::string link = writeOpenChat(storage);

    int probe[2];
    if (::pipe2(probe, O_CLOEXEC) != 0) return false;
    std::vector<std::string> variables = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                          "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache",
                                          "TESSAL_FIRST_FRAME_PROBE=/dev/fd/3"};
    if (renderer == "software") variables.push_back("QT_QUICK_BACKEND=software");
    if (renderer == "opengl") variables.push_back("QSG_RHI_BACKEND=opengl");
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        bool replaced = false;
        for (const char* name : {"HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=",
                                 "TESSAL_FIRST_FRAME_PROBE=", "QT_QUICK_BACKEND=", "QSG_RHI_BACKEND="})
            replaced = replaced || variable.rfind(name, 0) == 0;
        if (!replaced) variables.push_back(variable);
    }
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, probe[1], 3);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::string path = program;
    char* arguments[] = {path.data(), const_cast<char*>(link.c_str()), nullptr};
    pid_t child = 0;
    const long long launchedAt = monotonicNanoseconds();
    const int spawned = posix_spawn(&child, path.c_str(), &actions, &attributes, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(probe[1]);

    std::string output;
    if (spawned == 0) {
        pollfd waiting{probe[0], POLLIN, 0};
        char buffer[128];
        while (output.find('\n') == std::string::npos && ::poll(&waiting, 1, 30'000) > 0) {
            const ssize_t count = ::read(probe[0], buffer, sizeof buffer);
            if (count <= 0) break;
            output.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(probe[0]);
    long long frameAt = 0;
    char drawnWith[16] = {};
    const bool framed = std::sscanf(output.c_str(), "%lld %15s", &frameAt, drawnWith) == 2;
    if (framed) {
        // Idle a second after the frame, as a person would find it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        figures.resident = residentKilobytes(child);
        figures.frame = static_cast<double>(frameAt - launchedAt) / 1e6;
        figures.drawnWith = drawnWith;
    }
    if (spawned == 0) figures.leftNothing = endGroup(child, child);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return spawned == 0 && framed && figures.resident > 0;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "AppStartBench needs a display (DISPLAY=:N with Xvfb will do).\n");
        return 2;
    }
    tessal::bench::runUnderSessionBus(argc, argv);
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string program =
        argc >= 3 ? argv[2]
                  : (std::filesystem::read_symlink("/proc/self/exe").parent_path() / TESSAL_PROGRAM_FROM_BENCH)
                        .lexically_normal()
                        .string();
    std::printf(
        "Exec of %s to its main window's first frame, one chat of 100 messages open "
        "(median of %d runs)\n",
        program.c_str(), runs);
    std::printf("%-19s %20s %16s %14s\n", "renderer", "exec -> frame (ms)", "resident (MiB)", "left behind");
    for (const std::string renderer : {"chosen", "software", "opengl"}) {
        std::vector<double> frame, resident;
        std::string drawnWith;
        int leftBehind = 0;
        for (int run = 0; run < runs; ++run) {
            Figures figures;
            const bool measured = runOnce(program, renderer, figures);
            if (!figures.leftNothing) ++leftBehind;
            if (!measured) {
                std::fprintf(stderr, "a %s start showed no frame\n", renderer.c_str());
                return 1;
            }
            frame.push_back(figures.frame);
            resident.push_back(static_cast<double>(figures.resident) / 1024.0);
            drawnWith = figures.drawnWith;
        }
        const std::string label = renderer == "chosen" ? "chosen (" + drawnWith + ")" : renderer;
        std::printf("%-19s %20.1f %16.1f %14d\n", label.c_str(), median(frame), median(resident), leftBehind);
        std::fflush(stdout);
    }
    return 0;
}
