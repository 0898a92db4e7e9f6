// How soon the composer's model menu shows with 300 installed models: the time from the
// click on "Choose model" to its window's next frame, with the software renderer, over
// the application's own view and an application model whose model list is filled
// directly. Run by hand: build-release/bench/ModelMenuOpenBench [runs]
// (QT_QPA_PLATFORM=offscreen will do).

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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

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
    using TessalModelSelectionModel::setModels;
};

QObject* findNamed(QObject* root, const char* name) {
    if (root->objectName() == QLatin1String(name)) return root;
    for (QObject* child : root->children())
        if (QObject* found = findNamed(child, name)) return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findNamed(child, name)) return found;
    return nullptr;
}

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
                                       1'000'000'000, "7B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"devstral-small-2:24b", 1, "24B", "Q4_K_M", std::nullopt});
    installed.push_back(LocalModel{"qwen3:4b", 1, "4B", "Q4_K_M", std::nullopt});
    selection->setModels(installed);

    TessalAppLocalization localization(std::make_shared<TessalLocalization>(UserDefaults::inMemory()));
    TessalViewContext context(&model, &localization);
    TessalRefusingNetworkAccessFactory network;
    QQmlEngine engine;
    TessalShell::prepareEngine(engine, network, context);
    QQuickWindow window;
    window.resize(900, 700);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tessal/qml/Composer/ComposerModelMenu.qml")));
    auto* button =
        qobject_cast<QQuickItem*>(component.isReady() ? component.beginCreate(engine.rootContext()) : nullptr);
    if (!button) {
        std::fprintf(stderr, "no model menu: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    button->setParentItem(window.contentItem());
    button->setParent(&window);
    component.completeCreate();
    window.show();
    QObject* menu = findNamed(button, "composerModelMenu");
    std::vector<double> milliseconds;
    QElapsedTimer clock;
    bool measuring = false;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &application, [&] {
        if (!measuring) return;
        measuring = false;
        milliseconds.push_back(clock.nsecsElapsed() / 1e6);
        QMetaObject::invokeMethod(
            &application,
            [&] {
                QMetaObject::invokeMethod(menu, "close");
                if (static_cast<int>(milliseconds.size()) >= runs) {
                    application.quit();
                    return;
                }
                QMetaObject::invokeMethod(
                    &application,
                    [&] {
                        measuring = true;
                        clock.start();
                        QMetaObject::invokeMethod(button, "clicked");
                    },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(1000, &application, [&] {
        [&] {
            if (!menu) {
                std::fprintf(stderr, "no model menu\n");
                application.exit(1);
                return;
            }
            measuring = true;
            clock.start();
            QMetaObject::invokeMethod(button, "clicked");
        }();
    });
    const int status = application.exec();
    if (status != 0 || milliseconds.empty()) return status ? status : 1;
    // The first opening asks for the entries; later ones find them built.
    const double first = milliseconds.front();
    std::vector<double> again(milliseconds.begin() + 1, milliseconds.end());
    std::sort(again.begin(), again.end());
    std::printf("model menu with %zu models, click to frame: first %.1f ms", installed.size(), first);
    if (!again.empty())
        std::printf(", again median %.1f ms, worst %.1f ms over %zu runs", again[again.size() / 2], again.back(),
                    again.size());
    std::printf("\n");
    return 0;
}
