// The plug-ins screen with 50 saved connections, one of them connected to a local server
// that offers 256 tools (the most the MCP client takes from one server): the time from a click on that connection's row
// to the window's next frame (its page with the tool list), and the main thread's time for a status change of one
// connection (connecting and disconnecting another one), which changes that connection's row alone. Budgets: 150 ms to
// the first frame; 2 ms a status change. The software renderer, the application's own views. Run by hand from the
// source tree (the test server is tests/fixtures/mcp/integration_server.py, started with python3):
// build-release/bench/PluginsScreenBench [passes] (QT_QPA_PLATFORM=offscreen will do).

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/SecretStore.h"
#include "Support/AppViewBench.h"
#include "Tessal/Shell/TessalPluginsElements.h"
#include "TessalApp/Basics/QtMainExecutor.h"
#include "TessalApp/Integrations/MCPConnectionsModel.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalCore/MCP/MCPCredentialStore.h"

namespace {

using namespace tessal;
using namespace tessal::bench;

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
    QGuiApplication application(argc, argv);
    BenchAppModel app;
    QTemporaryDir folder;
    QObject context;
    MCPConnectionsModel::Dependencies dependencies;
    dependencies.store = MCPConnectionStore(folder.path().toStdString() + "/mcp-connections.json");
    dependencies.credentials =
        std::make_shared<MCPCredentialStore>("bench.tessal.mcp", std::make_shared<InMemorySecretStore>());
    dependencies.executor = std::make_shared<QtMainExecutor>(&context);
    dependencies.keyWorker = std::make_shared<TessalKeyWorker>();
    MCPConnectionsModel connections(std::move(dependencies));

    std::vector<MCPConnectionProfile> profiles;
    for (int index = 0; index < 50; ++index) {
        MCPConnectionProfile profile;
        profile.id = Uuid::random();
        profile.name = "Server " + std::to_string(index);
        profile.transport = MCPTransport::stdio;
        profile.command = "/usr/bin/python3";
        profile.arguments = {"tests/fixtures/mcp/integration_server.py", "--extra", index == 0 ? "252" : "0"};
        profile.permission = MCPPermission::askForWrites;
        bool saved = false;
        connections.save(profile, {}, [&](bool) { saved = true; });
        waitFor([&] { return saved; }, 10000);
        profiles.push_back(profile);
    }
    connections.connect(profiles[0]);
    if (!waitFor([&] { return connections.isConnected(profiles[0].id); }, 60000)) {
        std::fprintf(stderr, "the test server did not connect (run from the source tree): %s\n",
                     connections.error().value_or("").c_str());
        return 1;
    }

    BenchView view(app.model, 1100, 900);
    TessalPluginsPresentationElement presentation;
    presentation.setConnections(&connections);
    presentation.setWorkspace(app.model.workspace()->state());
    view.engine.rootContext()->setContextProperty("benchPresentation", &presentation);
    auto* page =
        view.load("PluginsPage { width: 1100; height: 900; presentation: benchPresentation }\n", "PluginsScreen");
    if (!page) {
        std::fprintf(stderr, "no plug-ins page: %s\n", qPrintable(view.component.errorString()));
        return 1;
    }
    view.window.show();

    FrameTimer timer(view.window);
    std::vector<double> statusChanges;
    std::vector<double> screenShare;
    int pass = 0;
    auto open = [&] {
        timer.start();
        presentation.select(profiles[0].id);
    };
    timer.framed = [&] {
        // A status change of another connection, on the main thread.
        for (int change = 0; change < 10; ++change) {
            QElapsedTimer clock;
            clock.start();
            if (change % 2 == 0)
                connections.connect(profiles[1 + pass]);
            else
                connections.disconnect(profiles[1 + pass].id);
            statusChanges.push_back(clock.nsecsElapsed() / 1e6);
        }
        // The screen's own share: the same change announced without the model's work.
        for (int change = 0; change < 10; ++change) {
            QElapsedTimer clock;
            clock.start();
            emit connections.statusesChanged();
            screenShare.push_back(clock.nsecsElapsed() / 1e6);
        }
        presentation.showAll();
        if (++pass < passes)
            QTimer::singleShot(50, open);
        else
            QTimer::singleShot(50, &application, &QCoreApplication::quit);
    };
    QTimer::singleShot(200, open);
    application.exec();

    std::printf("Click on a connection with 256 tools to its page's first frame");
    printFirstAndAgain(timer.milliseconds);
    std::sort(statusChanges.begin(), statusChanges.end());
    std::printf("A status change of one connection on main: median %.2f ms, worst %.2f ms over %zu changes\n",
                statusChanges[statusChanges.size() / 2], statusChanges.back(), statusChanges.size());
    std::sort(screenShare.begin(), screenShare.end());
    std::printf("Of which the screen's update: median %.2f ms, worst %.2f ms\n", screenShare[screenShare.size() / 2],
                screenShare.back());
    return 0;
}
