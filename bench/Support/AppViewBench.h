// What the benchmarks of the application's views share: an application model over a temporary folder and
// in-memory defaults whose model list is filled directly, and a window whose engine is prepared as the
// application prepares it; a benchmark of the models alone needs none of this and links tessal_app instead.
#pragma once

#include <QtQml/qqmlextensionplugin.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/MainExecutor.h"
#include "Platform/StartHeap.h"
#include "Platform/UserDefaults.h"
#include "Support/ListingEngine.h"
#include "Tessal/Shell/TessalRefusingNetworkAccess.h"
#include "Tessal/Shell/TessalRenderingBackend.h"
#include "Tessal/Shell/TessalShell.h"
#include "Tessal/Shell/TessalViewContext.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalApp/Support/TessalAppLocalization.h"
#include "TessalLocalization/TessalLocalization.h"

// The application's views, linked into the benchmark.
Q_IMPORT_QML_PLUGIN(TessalPlugin)

namespace tessal::bench {

// The heap as the application's `main` sets it up, before the benchmark's own start.
inline const bool startHeapReserved = start_heap::reserve(start_heap::kApplicationReserve);

// The model list, filled by the benchmark rather than by an engine.
class FilledSelection : public TessalModelSelectionModel {
public:
    using TessalModelSelectionModel::setBuiltinClient;
    using TessalModelSelectionModel::setModels;
};

// `count` installed 7B models of 37 families that no catalogue describes, the one at `index` of
// `size + index * sizeStep` bytes.
inline std::vector<LocalModel> generatedModels(int count, std::int64_t size, std::int64_t sizeStep) {
    std::vector<LocalModel> models;
    for (int index = 0; index < count; ++index)
        models.push_back(LocalModel{"family" + std::to_string(index % 37) + "-model" + std::to_string(index) + ":" +
                                        std::to_string(index % 5 + 1) + "b",
                                    size + index * sizeStep, "7B", "Q4_K_M", std::nullopt});
    return models;
}

// The application model, its history and sidebar in a temporary folder and its defaults in memory.
class BenchAppModel {
public:
    // An empty `executor` takes the application's own.
    explicit BenchAppModel(std::shared_ptr<MainExecutor> executor = nullptr)
        : BenchAppModel(std::make_unique<FilledSelection>(), std::move(executor)) {}
    // With `history` as the chats it loads; `scheduledTasks` keeps the schedules in the folder, where
    // new ones can be saved (without, none can).
    explicit BenchAppModel(const std::vector<Conversation>& history, bool scheduledTasks = false)
        : BenchAppModel(std::make_unique<FilledSelection>(), nullptr, history, scheduledTasks) {}

    // `installed` as the connected built-in engine lists them, and lists them again when a view refreshes.
    void listFromEngine(const std::vector<LocalModel>& installed) {
        selection->setModels(installed);
        selection->setBuiltinClient(std::make_shared<ListingEngine>(installed));
        selection->setIsConnected(true);
    }

    QTemporaryDir folder;

private:
    // Saved before the model loads it.
    struct SavedHistory {
        SavedHistory(const QTemporaryDir& folder, const std::vector<Conversation>& chats) {
            if (!chats.empty()) TessalConversationHistoryStore{file(folder)}.save(chats);
        }
        static std::filesystem::path file(const QTemporaryDir& folder) {
            return std::filesystem::path(folder.path().toStdString()) / "c.json";
        }
        static std::filesystem::path tasksFile(const QTemporaryDir& folder) {
            return std::filesystem::path(folder.path().toStdString()) / "scheduled-tasks.json";
        }
        // Beside it, never the user's own.
        static std::filesystem::path sidebarFile(const QTemporaryDir& folder) {
            return std::filesystem::path(folder.path().toStdString()) / "sidebar.json";
        }
    } savedHistory_;

public:
    FilledSelection* selection;
    AppModel model;

private:
    BenchAppModel(std::unique_ptr<FilledSelection> ownedSelection, std::shared_ptr<MainExecutor> executor,
                  const std::vector<Conversation>& history = {}, bool scheduledTasks = false)
        : savedHistory_(folder, history),
          selection(ownedSelection.get()),
          model(UserDefaults::inMemory(),
                TessalAppConversationDependencies{TessalConversationHistoryStore{SavedHistory::file(folder)},
                                                  std::make_unique<TessalNotificationsModel>(),
                                                  std::make_unique<TessalVoiceModel>()},
                TessalAppWorkspaceDependencies{
                    std::make_unique<TessalSidebarState>(SavedHistory::sidebarFile(folder)),
                    std::make_unique<MCPConnectionsModel>(),
                    scheduledTasks ? std::make_unique<TessalScheduledTasksModel>(
                                         TessalScheduledTaskStore(SavedHistory::tasksFile(folder)), Clock::system())
                                   : std::make_unique<TessalScheduledTasksModel>()},
                TessalAppModelDependencies{std::move(ownedSelection), std::make_unique<TessalModelDownloads>(),
                                           std::make_unique<TessalBalancesModel>(), nullptr,
                                           std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
                ports(std::move(executor))) {}

    static AppModel::Ports ports(std::shared_ptr<MainExecutor> executor) {
        AppModel::Ports ports;
        ports.executor = std::move(executor);
        ports.stopOwnedRuntime = [] {};
        return ports;
    }
};

// A window of `width` by `height` over the application's views, drawn by the renderer the application
// chooses on this machine in its Basic style, with no network; not shown until the benchmark shows it.
class BenchView {
    // Both must be chosen before the first window and the first view exist; the renderer once.
    struct Rendering {
        Rendering() {
            [[maybe_unused]] static const auto chosen = TessalRenderingBackend::applyAtStart();
            QQuickStyle::setStyle(QStringLiteral("Basic"));
        }
    } rendering_;

public:
    BenchView(AppModel& model, int width, int height)
        : localization(std::make_shared<TessalLocalization>(UserDefaults::inMemory())), context(&model, &localization) {
        TessalShell::prepareEngine(engine, network, context);
        window.resize(width, height);
    }

    // The item that `qml` (after the QtQuick and Tessal imports) builds, placed in the window; null when
    // it does not build, with `component.errorString()` saying why. `name` names it in QML's messages.
    QQuickItem* load(const char* qml, const char* name) {
        component.setData(QByteArray("import QtQuick\nimport Tessal\n") + qml,
                          QUrl(QStringLiteral("bench:") + QLatin1String(name) + QStringLiteral(".qml")));
        auto* item = qobject_cast<QQuickItem*>(component.isReady() ? component.create(engine.rootContext()) : nullptr);
        if (!item) return nullptr;
        item->setParentItem(window.contentItem());
        item->setParent(&window);
        return item;
    }

    TessalAppLocalization localization;
    TessalViewContext context;
    TessalRefusingNetworkAccessFactory network;
    QQmlEngine engine;
    QQuickWindow window;
    QQmlComponent component{&engine};
};

// Times from start() to the window's next frame: each time goes to `milliseconds`, and then `framed` runs
// (from the frame's signal, so that what it changes waits for a queued call or a timer).
class FrameTimer {
public:
    explicit FrameTimer(QQuickWindow& window) {
        QObject::connect(&window, &QQuickWindow::frameSwapped, &context_, [this] {
            if (!measuring_) return;
            measuring_ = false;
            milliseconds.push_back(clock_.nsecsElapsed() / 1e6);
            if (framed) framed();
        });
    }

    void start() {
        measuring_ = true;
        clock_.start();
    }

    std::vector<double> milliseconds;
    std::function<void()> framed;

private:
    QObject context_;
    QElapsedTimer clock_;
    bool measuring_ = false;
};

// Ends a line of figures with the first of `milliseconds` (the opening that builds what later ones
// reuse) and the median and worst of the rest.
inline void printFirstAndAgain(const std::vector<double>& milliseconds) {
    std::vector<double> again(milliseconds.begin() + 1, milliseconds.end());
    std::sort(again.begin(), again.end());
    std::printf(": first %.1f ms", milliseconds.front());
    if (!again.empty())
        std::printf(", again median %.1f ms, worst %.1f ms over %zu runs", again[again.size() / 2], again.back(),
                    again.size());
    std::printf("\n");
}

// The first object named `name` at or below `root`, through both its children and its items.
inline QObject* findNamed(QObject* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QObject* child : root->children())
        if (QObject* found = findNamed(child, name)) return found;
    if (auto* item = qobject_cast<QQuickItem*>(root))
        for (QQuickItem* child : item->childItems())
            if (QObject* found = findNamed(child, name)) return found;
    return nullptr;
}

}  // namespace tessal::bench
