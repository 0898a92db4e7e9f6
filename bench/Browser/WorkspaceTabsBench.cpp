// The workspace tabs as the user meets them, in a window drawn in software:
//   strip   the tab strip with 24 chips laid out again as its width changes by a pixel a
//           frame: the main thread's work per frame (aim: 2 ms);
//   tools   the tools window opened over 100 links, 100 pages and 20 recents: from the
//           click to its first frame (aim: 100 ms);
//   switch  the selection moved among 10 loaded website tabs and the conversation: the
//           main thread's work from the choice to the frame that shows it (aim: 16 ms),
//           and the requests that reach the site meanwhile (aim: none).
// The switch run starts the web engine over a loopback HTTP site that *.example.test
// resolves to (as root the engine runs only with TESSAL_TEST_ALLOW_NO_SANDBOX=1). Run by
// hand from a Release build (QT_QPA_PLATFORM=offscreen will do):
//   build-release/bench/WorkspaceTabsBench [strip|tools|switch]...

#include <httplib.h>
#include <time.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/StoragePaths.h"
#include "Support/AppViewBench.h"
#include "Tessal/Browser/TessalWebTabRuntime.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "TessalApp/Browser/TessalWorkspaceTabsPresentation.h"

namespace {

using namespace tessal;
using namespace tessal::bench;

// The main thread's processor time, which other processes on the machine do not inflate.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void printFigures(const char* what, std::vector<double> values) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    std::printf("%s: %zu, median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n", what, values.size(),
                values[values.size() / 2], values[std::min(values.size() - 1, values.size() * 99 / 100)],
                values.back());
}

// Runs `step` before each frame until it says stop, and gives the main thread's processor
// time from each step to the frame that followed it.
std::vector<double> frames(QQuickWindow& window, const std::function<bool()>& step) {
    std::vector<double> work;
    double started = 0;
    QEventLoop loop;
    const auto go = [&] {
        if (!step()) {
            loop.quit();
            return;
        }
        started = threadMilliseconds();
        window.update();
    };
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
        work.push_back(threadMilliseconds() - started);
        QTimer::singleShot(0, &window, go);
    });
    QTimer::singleShot(0, &window, go);
    loop.exec();
    QObject::disconnect(connection);
    work.erase(work.begin());
    return work;
}

// Lets the event loop run for `milliseconds`.
void pause(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Workspace {
    QTemporaryDir folder;
    TessalWorkspaceTabsPresentation presentation{
        std::make_unique<TessalWorkspaceLibraryModel>(std::filesystem::path(folder.path().toStdString()) / "Library"),
        [] { return nullptr; }};
};

void stripBench(AppModel& model) {
    Workspace workspace;
    for (int i = 0; i < 23; ++i) workspace.presentation.newTab();
    BenchView view(model, 1200, 60);
    auto* strip = view.load("WorkspaceTabBar { width: 1200; presentation: null }\n", "Strip");
    if (!strip) return (void)std::fprintf(stderr, "%s\n", qPrintable(view.component.errorString()));
    strip->setProperty("presentation", QVariant::fromValue<QObject*>(&workspace.presentation));
    view.window.show();
    pause(300);
    int width = 1200;
    const auto work = frames(view.window, [&] {
        width = width > 600 ? width - 1 : 1200;
        strip->setWidth(width);
        static int left = 1200;
        return --left > 0;
    });
    printFigures("strip of 24 chips, main thread per width change and frame", work);
}

void toolsBench(AppModel& model) {
    Workspace workspace;
    auto& library = workspace.presentation.library();
    for (int i = 0; i < 100; ++i)
        library.addLink("Link " + std::to_string(i), "https://site.example.test/" + std::to_string(i));
    for (int i = 0; i < 100; ++i)
        library.savePage({Uuid::random(), "Page " + std::to_string(i), std::string(2000, 'x'), Date::now()});
    for (int i = 0; i < 20; ++i) {
        const auto file =
            std::filesystem::path(workspace.folder.path().toStdString()) / ("file" + std::to_string(i) + ".txt");
        std::ofstream(file) << "notes";
        library.recordFile(QUrl::fromLocalFile(QString::fromStdString(file.string())).toString().toStdString());
    }
    BenchView view(model, 1000, 700);
    auto* root = view.load(R"qml(Item {
    id: root
    property QtObject presentation
    property bool sheetShown: false
    readonly property alias sheet: loader.item
    Loader {
        id: loader
        active: root.sheetShown
        sourceComponent: WorkspaceToolsSheet {
            presentation: root.presentation
            onDismissed: root.sheetShown = false
        }
    }
}
)qml",
                           "Tools");
    if (!root) return (void)std::fprintf(stderr, "%s\n", qPrintable(view.component.errorString()));
    root->setProperty("presentation", QVariant::fromValue<QObject*>(&workspace.presentation));
    view.window.show();
    pause(300);
    std::vector<double> opened;
    for (int run = 0; run < 10; ++run) {
        QElapsedTimer clock;
        clock.start();
        root->setProperty("sheetShown", true);
        auto* sheet = root->property("sheet").value<QQuickWindow*>();
        if (!sheet) return (void)std::fprintf(stderr, "no tools window\n");
        QEventLoop loop;
        QObject::connect(sheet, &QQuickWindow::frameSwapped, &loop, [&] {
            opened.push_back(clock.nsecsElapsed() / 1e6);
            loop.quit();
        });
        loop.exec();
        root->setProperty("sheetShown", false);
        pause(100);
    }
    std::printf("tools window with 100 links, 100 pages and 20 recents, click to first frame");
    printFirstAndAgain(opened);
}

void switchBench(AppModel& model, httplib::Server& site, std::atomic<int>& requests) {
    Workspace workspace;
    std::vector<QString> ids{workspace.presentation.conversationTabID()};
    for (int i = 0; i < 10; ++i)
        if (auto tab = workspace.presentation.openWebsite("http://site.example.test/" + std::to_string(i)))
            ids.push_back(QString::fromStdString(tab->text()));
    BenchView view(model, 1200, 800);
    auto* content = view.load(R"qml(WorkspaceTabContent {
    width: 1200
    height: 800
    presentation: null
    conversation: Rectangle { anchors.fill: parent; color: "steelblue" }
}
)qml",
                              "Switch");
    if (!content) return (void)std::fprintf(stderr, "%s\n", qPrintable(view.component.errorString()));
    content->setProperty("presentation", QVariant::fromValue<QObject*>(&workspace.presentation));
    view.window.show();
    // Each tab loads once, shown in turn, then all settle.
    for (const auto& id : ids) {
        workspace.presentation.selectTab(id);
        pause(200);
    }
    const QElapsedTimer waited = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    while (waited.elapsed() < 20'000) {
        bool loading = false;
        for (std::size_t i = 1; i < ids.size(); ++i)
            if (auto* browser = workspace.presentation.browser(*Uuid::parse(ids[i].toStdString())))
                loading = loading || browser->isLoading();
        if (!loading) break;
        pause(100);
    }
    pause(1000);
    const int before = requests.load();
    std::size_t next = 0;
    int left = 220;
    const auto work = frames(view.window, [&] {
        next = (next + 1) % ids.size();
        workspace.presentation.selectTab(ids[next]);
        return --left > 0;
    });
    printFigures("switch among 10 website tabs and the conversation, main thread per switch and frame", work);
    std::printf("requests to the site while switching: %d (of %d while loading)\n", requests.load() - before, before);
    (void)site;
}

}  // namespace

int main(int argc, char* argv[]) {
    std::vector<std::string> runs;
    for (int i = 1; i < argc; ++i) runs.emplace_back(argv[i]);
    if (runs.empty()) runs = {"strip", "tools", "switch"};
    const bool switching = std::find(runs.begin(), runs.end(), "switch") != runs.end();
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");

    // The loopback site and a private storage root for the tab profile.
    QTemporaryDir storage;
    StoragePaths::overrideStorageRoot(std::filesystem::path(storage.path().toStdString()));
    httplib::Server site;
    std::atomic<int> requests{0};
    site.Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& response) {
        ++requests;
        std::string body = "<!doctype html><title>Page</title><h1>A page</h1>";
        for (int i = 0; i < 200; ++i) body += "<p>Paragraph " + std::to_string(i) + " of a loaded page.</p>";
        response.set_content(body, "text/html");
    });
    const int port = site.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { site.listen_after_bind(); });
    // The renderer as the application chooses it, before and after its application object.
    const auto early = tessal::TessalRenderingBackend::applyBeforeApplication();
    if (switching) {
        const std::string flags =
            "--host-resolver-rules=\"MAP *.example.test 127.0.0.1:" + std::to_string(port) + ", MAP * ~NOTFOUND\"";
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QByteArray::fromStdString(flags));
        TessalWebTabRuntime::initializeBeforeApplication(!(early && early->software));
    }
    QGuiApplication application(argc, argv);
    int status = 0;
    {
        std::unique_ptr<TessalWebTabRuntime> runtime;
        if (switching) runtime = std::make_unique<TessalWebTabRuntime>();
        BenchAppModel app;
        for (const auto& run : runs) {
            if (run == "strip")
                stripBench(app.model);
            else if (run == "tools")
                toolsBench(app.model);
            else if (run == "switch" && TessalWebTabRuntime::isAvailable())
                switchBench(app.model, site, requests);
            else if (run == "switch")
                std::fprintf(stderr, "the web engine is not available here\n");
            else {
                std::fprintf(stderr, "unknown run %s\n", run.c_str());
                status = 1;
            }
        }
    }
    site.stop();
    serving.join();
    return status;
}
