// How soon the model manager shows with 300 installed models that the catalogue does not
// describe (so all of them are rows of "Other models on this computer"): the time from
// the click that opens it (its Loader becoming active, as both hosts build it) to the
// window's next frame, with the software renderer, over the application's own view and
// an application model whose model list is filled directly. Run by hand:
// build-release/bench/ModelManagerOpenBench [runs] (QT_QPA_PLATFORM=offscreen will do).

#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMetaObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/UserDefaults.h"
#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Shell/TessalShell.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Support/TessalAppLocalization.h"
#include "TessalLocalization/TessalLocalization.h"

Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace {

using namespace tessal;

class FilledSelection : public TessalModelSelectionModel {
public:
    using TessalModelSelectionModel::setBuiltinClient;
    using TessalModelSelectionModel::setModels;
};

// The engine that the page's own refresh asks: the same models again.
class ListingEngine : public ModelProvider {
public:
    explicit ListingEngine(std::vector<LocalModel> models) : listed(std::move(models)) {}
    std::vector<LocalModel> listed;
    std::vector<LocalModel> models() override { return listed; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        return {};
    }
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override {
        return LocalModel{model, 1, std::nullopt, std::nullopt, std::nullopt};
    }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw ModelProviderError::unsupportedTools();
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QTemporaryDir folder;

    auto ownedSelection = std::make_unique<FilledSelection>();
    FilledSelection* selection = ownedSelection.get();
    AppModel::Ports ports;
    ports.stopOwnedRuntime = [] {};
    AppModel model(
        UserDefaults::inMemory(),
        TessalAppConversationDependencies{
            TessalConversationHistoryStore{std::filesystem::path(folder.path().toStdString()) / "c.json"},
            std::make_unique<TessalNotificationsModel>(), std::make_unique<TessalVoiceModel>()},
        TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(), std::make_unique<MCPConnectionsModel>(),
                                       std::make_unique<TessalScheduledTasksModel>()},
        TessalAppModelDependencies{std::move(ownedSelection), std::make_unique<TessalModelDownloads>(),
                                   std::make_unique<TessalConnectionBalancesModel>(), nullptr,
                                   std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
        std::move(ports));
    std::vector<LocalModel> installed;
    for (int index = 0; index < 300; ++index)
        installed.push_back(LocalModel{"family" + std::to_string(index % 37) + "-model" + std::to_string(index) + ":" +
                                           std::to_string(index % 5 + 1) + "b",
                                       4'000'000'000 + index, "7B", "Q4_K_M", std::nullopt});
    selection->setModels(installed);
    selection->setBuiltinClient(std::make_shared<ListingEngine>(installed));
    selection->setIsConnected(true);

    TessalAppLocalization localization(std::make_shared<TessalLocalization>(UserDefaults::inMemory()));
    TessalViewContext context(&model, &localization);
    TessalRefusingNetworkAccessFactory network;
    QQmlEngine engine;
    TessalShell::prepareEngine(engine, network, context);
    QQuickWindow window;
    window.resize(660, 690);
    QQmlComponent component(&engine);
    component.setData(QByteArrayLiteral("import QtQuick\nimport Tessal\n"
                                        "Loader { active: false; width: 660; height: 690\n"
                                        "  sourceComponent: ModelManagerPage {} }\n"),
                      QUrl(QStringLiteral("bench:ModelManagerOpen.qml")));
    auto* loader = qobject_cast<QQuickItem*>(component.isReady() ? component.create(engine.rootContext()) : nullptr);
    if (!loader) {
        std::fprintf(stderr, "no loader: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    loader->setParentItem(window.contentItem());
    loader->setParent(&window);
    window.show();

    std::vector<double> milliseconds;
    QElapsedTimer clock;
    bool measuring = false;
    auto open = [&] {
        measuring = true;
        clock.start();
        loader->setProperty("active", true);
    };
    QObject::connect(&window, &QQuickWindow::frameSwapped, &application, [&] {
        if (!measuring) return;
        measuring = false;
        milliseconds.push_back(clock.nsecsElapsed() / 1e6);
        QMetaObject::invokeMethod(
            &application,
            [&] {
                loader->setProperty("active", false);
                if (static_cast<int>(milliseconds.size()) >= runs) {
                    application.quit();
                    return;
                }
                // Closed, then opened again once the closing has been drawn.
                QTimer::singleShot(200, &application, open);
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(1000, &application, open);
    const int status = application.exec();
    if (status != 0 || milliseconds.empty()) return status ? status : 1;
    const double first = milliseconds.front();
    std::vector<double> again(milliseconds.begin() + 1, milliseconds.end());
    std::sort(again.begin(), again.end());
    std::printf("model manager with %zu installed models, click to frame: first %.1f ms", installed.size(), first);
    if (!again.empty())
        std::printf(", again median %.1f ms, worst %.1f ms over %zu runs", again[again.size() / 2], again.back(),
                    again.size());
    std::printf("\n");
    return 0;
}
