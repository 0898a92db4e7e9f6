// How fast the application shows its main window and how much memory it holds then:
// the time from the start of the process, and from entering the event loop, to the main
// window's first frame, and the resident memory a second after that frame, with one chat
// of 100 messages open. Each run is a fresh process over a private home folder, built
// from the application's own window code; first with the renderer the application
// chooses on this machine, then with each renderer named. Without a session bus the
// benchmark runs itself under dbus-run-session, whose bus ends with it. Run by hand
// under a display (Xvfb will do): build-release/bench/AppStartBench [runs]

#include <QtQml/qqmlextensionplugin.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Tessal/Shell/TessalAppDelegate.h"
#include "Tessal/Shell/TessalAppObjects.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalShell.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

extern char** environ;

namespace {

using namespace tessal;

long long monotonicNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

long residentKilobytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// A chat of 100 messages, questions and answers with a heading, a list and code, as the
// only chat of the history at `storage`.
void writeOpenChat(const TessalAppStoragePaths& storage) {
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
}

// One measured start: prints "<launch ms> <exec ms> <resident KiB>" and ends. `renderer`
// is "chosen" (the application's own choice), "software" or "opengl".
int measure(int argc, char* argv[], const std::string& renderer, long long launchedAt) {
    if (renderer != "chosen")
        QQuickWindow::setGraphicsApi(renderer == "opengl" ? QSGRendererInterface::OpenGL
                                                          : QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    if (renderer == "chosen") TessalRenderingBackend::applyAtStart();

    const auto storage = TessalAppStoragePaths::applicationSupport();
    StoragePaths::overrideStorageRoot(storage.directory);
    TessalAppDelegate delegate([] {});
    const auto objects = TessalAppObjects::build(storage);
    if (!objects->model->conversations().empty())
        objects->model->setSelectedConversationID(objects->model->conversations().front().id);
    TessalShell shell(*objects->model, *objects->localization, delegate);
    if (!shell.windows().showMainWindow()) {
        std::fprintf(stderr, "no main window: %s\n", qPrintable(shell.windows().loadFailure()));
        return 1;
    }
    long long execAt = 0;
    QQuickWindow* window = shell.windows().mainWindow();
    QObject::connect(window, &QQuickWindow::frameSwapped, &application, [&application, window, launchedAt, &execAt] {
        static bool first = true;
        if (!first) return;
        first = false;
        const long long frameAt = monotonicNanoseconds();
        const bool software = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        QTimer::singleShot(1000, &application, [launchedAt, execAt, frameAt, software] {
            std::printf("%.1f %.1f %ld %s\n", (frameAt - launchedAt) / 1e6, (frameAt - execAt) / 1e6,
                        residentKilobytes(), software ? "software" : "opengl");
            std::fflush(stdout);
            ::_exit(0);
        });
    });
    execAt = monotonicNanoseconds();
    return QGuiApplication::exec();
}

struct Figures {
    double launch = 0;
    double exec = 0;
    long resident = 0;
    char drawnWith[16] = {};
};

// Runs one measured start in a fresh process over a private home folder.
bool runOnce(const char* self, const std::string& renderer, Figures& figures) {
    char folderTemplate[] = "/tmp/tessal-start-bench-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return false;
    const std::string home(folder);
    const auto storage = TessalAppStoragePaths::resolve(home + "/data", home);
    StoragePaths::createPrivateDirectory(storage.directory);
    writeOpenChat(storage);
    std::vector<std::string> variables = {"HOME=" + home, "XDG_DATA_HOME=" + home + "/data",
                                          "XDG_CONFIG_HOME=" + home + "/config", "XDG_CACHE_HOME=" + home + "/cache"};
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        if (variable.rfind("HOME=", 0) != 0 && variable.rfind("XDG_DATA_HOME=", 0) != 0 &&
            variable.rfind("XDG_CONFIG_HOME=", 0) != 0 && variable.rfind("XDG_CACHE_HOME=", 0) != 0)
            variables.push_back(variable);
    }
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string mode = "--measure=" + renderer;
    char* arguments[] = {const_cast<char*>(self), mode.data(), nullptr};
    // The launch time is taken right before the process is made.
    variables.push_back("TESSAL_START_BENCH_LAUNCHED=" + std::to_string(monotonicNanoseconds()));
    std::vector<char*> environment;
    for (auto& variable : variables) environment.push_back(variable.data());
    environment.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self, &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t count;
    while ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, static_cast<std::size_t>(count));
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned == 0) ::waitpid(child, &status, 0);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return spawned == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           std::sscanf(output.c_str(), "%lf %lf %ld %15s", &figures.launch, &figures.exec, &figures.resident,
                       figures.drawnWith) == 4;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc >= 2 && std::string(argv[1]).rfind("--measure=", 0) == 0) {
        const char* launched = std::getenv("TESSAL_START_BENCH_LAUNCHED");
        return measure(argc, argv, std::string(argv[1]).substr(10), launched ? std::atoll(launched) : 0);
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "AppStartBench needs a display (DISPLAY=:N with Xvfb will do).\n");
        return 2;
    }
    // The keyring and the desktop settings would otherwise start a bus of their own
    // (dbus-launch) that outlives the benchmark.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::vector<char*> command{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"), argv[0]};
        for (int index = 1; index < argc; ++index) command.push_back(argv[index]);
        command.push_back(nullptr);
        ::execvp(command[0], command.data());
        std::fprintf(stderr, "AppStartBench needs a session bus, or dbus-run-session to make one.\n");
        return 2;
    }
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf(
        "Start of the application to its main window's first frame, one chat of 100 messages open "
        "(median of %d runs)\n",
        runs);
    std::printf("%-19s %20s %20s %16s\n", "renderer", "launch -> frame (ms)", "exec -> frame (ms)", "resident (MiB)");
    for (const std::string renderer : {"chosen", "software", "opengl"}) {
        std::vector<double> launch, exec, resident;
        std::string drawnWith;
        for (int run = 0; run < runs; ++run) {
            Figures figures;
            if (!runOnce("/proc/self/exe", renderer, figures)) {
                std::fprintf(stderr, "a %s run failed\n", renderer.c_str());
                return 1;
            }
            launch.push_back(figures.launch);
            exec.push_back(figures.exec);
            resident.push_back(static_cast<double>(figures.resident) / 1024.0);
            drawnWith = figures.drawnWith;
        }
        const std::string label = renderer == "chosen" ? "chosen (" + drawnWith + ")" : renderer;
        std::printf("%-19s %20.1f %20.1f %16.1f\n", label.c_str(), median(launch), median(exec), median(resident));
    }
    return 0;
}
