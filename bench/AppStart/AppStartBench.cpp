// How fast the application shows its main window and how much memory it holds then:
// the time from the start of the process, and from entering the event loop, to the main
// window's first frame, with the software and the OpenGL renderer, and the resident
// memory a second after start with no chat. Each run is a fresh process over a private
// home folder, built from the application's own window code. Run by hand under a display
// (Xvfb will do): build-release/bench/AppStartBench [runs]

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
#include "Tessal/Shell/TessalShell.h"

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

// One measured start: prints "<launch ms> <exec ms> <resident KiB>" and ends.
int measure(int argc, char* argv[], const std::string& renderer, long long launchedAt) {
    QQuickWindow::setGraphicsApi(renderer == "opengl" ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    const auto storage = TessalAppStoragePaths::applicationSupport();
    StoragePaths::createPrivateDirectory(storage.directory);
    StoragePaths::overrideStorageRoot(storage.directory);
    TessalAppDelegate delegate([] {});
    const auto objects = TessalAppObjects::build(storage);
    TessalShell shell(*objects->model, *objects->localization, delegate);
    if (!shell.windows().showMainWindow()) {
        std::fprintf(stderr, "no main window: %s\n", qPrintable(shell.windows().loadFailure()));
        return 1;
    }
    long long execAt = 0;
    QObject::connect(shell.windows().mainWindow(), &QQuickWindow::frameSwapped, &application,
                     [&application, launchedAt, &execAt] {
                         static bool first = true;
                         if (!first) return;
                         first = false;
                         const long long frameAt = monotonicNanoseconds();
                         QTimer::singleShot(1000, &application, [launchedAt, execAt, frameAt] {
                             std::printf("%.1f %.1f %ld\n", (frameAt - launchedAt) / 1e6, (frameAt - execAt) / 1e6,
                                         residentKilobytes());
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
};

// Runs one measured start in a fresh process over a private home folder.
bool runOnce(const char* self, const std::string& renderer, Figures& figures) {
    char folderTemplate[] = "/tmp/tessal-start-bench-XXXXXX";
    const char* folder = ::mkdtemp(folderTemplate);
    if (!folder) return false;
    const std::string home(folder);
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
           std::sscanf(output.c_str(), "%lf %lf %ld", &figures.launch, &figures.exec, &figures.resident) == 3;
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
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 7;
    std::printf("Start of the application to its main window's first frame (median of %d runs)\n", runs);
    std::printf("%-10s %20s %20s %16s\n", "renderer", "launch -> frame (ms)", "exec -> frame (ms)", "resident (MiB)");
    for (const std::string renderer : {"software", "opengl"}) {
        std::vector<double> launch, exec, resident;
        for (int run = 0; run < runs; ++run) {
            Figures figures;
            if (!runOnce("/proc/self/exe", renderer, figures)) {
                std::fprintf(stderr, "a %s run failed\n", renderer.c_str());
                return 1;
            }
            launch.push_back(figures.launch);
            exec.push_back(figures.exec);
            resident.push_back(static_cast<double>(figures.resident) / 1024.0);
        }
        std::printf("%-10s %20.1f %20.1f %16.1f\n", renderer.c_str(), median(launch), median(exec), median(resident));
    }
    return 0;
}
