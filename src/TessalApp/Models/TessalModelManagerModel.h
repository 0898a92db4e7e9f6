#pragma once

// The model manager's sub-model: the local engine card's operations, the user's choice
// of a model or of Auto, the downloads and imports the page starts, and what the page
// shows (its notices, catalogue cards, custom models, other installed models and
// connection rows), re-read only when one of its inputs changed. Main thread.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

class MainExecutor;
class TessalAppNavigationState;
class TessalComposerModel;
class TessalModelDownloads;
class TessalModelChangesGate;
class TessalModelFeatureState;
struct TessalModelRankingPresentation;
class TessalModelsHost;
struct TessalModelImportRequest;
class TessalQuitState;
class TessalStatusLines;

class TessalModelManagerModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canManageModelSelection READ canManageModelSelection NOTIFY canManageModelSelectionChanged)
    Q_PROPERTY(bool canChangeConnection READ canChangeConnection NOTIFY canChangeConnectionChanged)
    // The page's tables ({activityNotice, unavailableNotice, cards, otherModels, footer…}),
    // the custom model block, the connections list and the active model's feature notice.
    Q_PROPERTY(QVariantMap page READ managerPage NOTIFY pageChanged)
    Q_PROPERTY(QVariantMap customModels READ customModels NOTIFY pageChanged)
    Q_PROPERTY(QVariantList connectionRows READ connectionRows NOTIFY pageChanged)
    Q_PROPERTY(QVariantMap featureNotice READ featureNotice NOTIFY pageChanged)
public:
    // The local engine as this process runs it: the start (blocks, on a worker), whether
    // its executable is found, and the computer's memory.
    struct Engine {
        std::function<bool()> startRuntime;
        std::function<bool()> executableFound;
        qint64 physicalMemoryBytes = 0;
    };

    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalModelSelectionModel* selection = nullptr;
        TessalModelDownloads* downloads = nullptr;
        TessalModelFeatureState* features = nullptr;
        // Its effort ranks the models.
        TessalComposerModel* composer = nullptr;
        TessalAppNavigationState* navigation = nullptr;
        TessalQuitState* quit = nullptr;
        TessalStatusLines* statusLines = nullptr;
        // Whether the model may change now (a reply, a scheduled run, computer work, the quit).
        TessalModelChangesGate* changesGate = nullptr;
        Engine engine;
    };

    TessalModelManagerModel(TessalModelsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // Re-reads the gates (each signal only on a change) and, while a view follows the
    // page, checks once per turn of the event loop whether what it lists changed.
    void refresh();

    // --- the gates ---
    bool canManageModelSelection() const;
    // Model management allowed, no transfer running and no connection operation.
    bool canChangeConnection() const;
    // Asked when the engine card appears and on each change of the engine's state.
    Q_INVOKABLE bool engineInstalled() const;

    // --- the engine and the model list ---
    // Starts the local engine on a worker, then refreshes the list; for another
    // connection only the refresh. `done` always runs, on the main thread.
    void startEngine(std::function<void()> done);
    void refreshModels(bool quiet, std::function<void()> done);
    // The refresh itself; the periodic body runs it with its progress hidden, the page
    // with a token that its leaving stops.
    void refreshModelList(bool quiet, TessalModelSelectionModel::Progress progress, std::function<void()> done,
                          std::stop_token caller = {});
    // The refresh every ten seconds, from start-up on.
    void startPeriodicRefresh();
    // The body the periodic refresh runs; public for the tests of its blockers.
    void runPeriodicModelRefresh(std::function<void()> done);

    // --- the engine card and the choice ---
    Q_INVOKABLE void startEngineFromView();
    Q_INVOKABLE void refreshModelsFromView();
    Q_INVOKABLE void useLocalModel(const QString& name, bool forChat);
    Q_INVOKABLE void useAutomaticModels();
    TessalModelRankingPresentation modelRanking() const;

    // --- downloads and imports into the local engine ---
    Q_INVOKABLE void downloadModel(const QString& tag);
    void importModelVariant(const TessalModelImportRequest& request);
    Q_INVOKABLE void cancelDownload();
    // The address imports and link discovery use: the built-in client's engine.
    std::string builtinEngineEndpoint() const;

    // --- the page ---
    QVariantMap managerPage() const;
    // [{tag, title, summary, memoryNote, badge, badgeKind, sizeText, contextText, name,
    // installedName, state ("inUse", "use", "paused", "download", "downloading"), enabled,
    // forChat, manualOnly, selected, sizeSymbol, quantization?, score?}]: coding models,
    // then helpers, in catalogue order.
    QVariantList catalogueCards() const;
    // {activeTag (empty unless the transfer's tag is custom), paused: [tags], canDownload}.
    QVariantMap customModels() const;
    // "4 GB · 7B · Q4_K_M", asked only when an other installed model's row is shown.
    Q_INVOKABLE QString installedModelDetails(const QString& name) const;
    // [{id (empty for the built-in engine), name, detail, isLocal, isActive, showsBilling}].
    QVariantList connectionRows() const;
    // One quiet refresh of the model list for a page that came on screen; its ticket
    // stops it when the page goes.
    Q_INVOKABLE int startPageRefresh();
    Q_INVOKABLE void cancelPageRefresh(int ticket);
    // For the views: an empty id is the built-in engine.
    Q_INVOKABLE void activateConnectionFromView(const QString& id);
    Q_INVOKABLE void deleteConnectionFromView(const QString& id);
    // Closes the manager sheet, ends voice and shows the billing page of the settings.
    Q_INVOKABLE void openBilling();
    Q_INVOKABLE void openEngineDownloadPage();
    // Opens a catalogue model's page (https only) in the desktop's browser.
    Q_INVOKABLE void openModelDetails(const QString& tag);
    Q_INVOKABLE QString physicalMemoryText() const;
    // The "Download a model by URL" section's state over this manager, owned by `owner`
    // (the section on screen).
    Q_INVOKABLE QObject* makeModelSourceSection(QObject* owner);
    // The selected model's feature notice.
    QVariantMap featureNotice() const;
    // {unavailable, unverified, available: sentences or empty, rows: [{title, status,
    // reason, unavailable}]}.
    static QVariantMap featureNoticeOf(const TessalModelFeatureReport& report);
    // A ranking score as the views show it; anything but a number reads as none.
    Q_INVOKABLE QString modelScoreLabel(const QVariant& score) const;

signals:
    void canManageModelSelectionChanged();
    void canChangeConnectionChanged();
    // What the page lists may have changed (models, choice, connections, transfer, the
    // feature checks, the language), never for a reply's or a transfer's progress.
    void pageChanged();

private:
    QVariantList catalogueCardsOf(const TessalModelRankingPresentation& ranking) const;
    // The installed models without a catalogue entry: [{name, selected, score?}].
    QVariantList otherInstalledModelsOf(const TessalModelRankingPresentation& ranking) const;
    void queuePageCheck();
    // Clears "Start Ollama…" or "… is not responding." once a refresh reached the engine.
    void clearEngineAbsenceStatus();
    // Sets the status line's standing notice from `absence_` and the selection.
    void followAbsence();
    std::uint64_t pageDigest() const;

    TessalModelsHost& host_;
    TessalModelSelectionModel* selection_;
    TessalModelDownloads* downloads_;
    TessalModelFeatureState* features_;
    TessalComposerModel* composer_;
    TessalAppNavigationState* navigation_;
    TessalQuitState* quit_;
    TessalStatusLines* statusLines_;
    TessalModelChangesGate* changesGate_;
    std::shared_ptr<MainExecutor> executor_;
    Engine engine_;
    // What the last start, or refresh that says so, found unanswered on the connection it
    // ran for: the line says it, in every chat, until that connection answers.
    struct Absence {
        Uuid revision;
        // After a failed start: whether the engine's executable was found.
        bool executableFound = true;
        // What a failed listing said; none after a failed start.
        std::optional<TessalShownText> text;
    };
    std::optional<Absence> absence_;
    bool canManage_ = false;
    bool canChange_ = false;
    std::map<int, std::stop_source> pageRefreshes_;
    int pageRefreshTicket_ = 0;
    std::uint64_t pageDigest_ = 0;
    bool pageCheckQueued_ = false;
    bool featuresChanged_ = false;
};

}  // namespace tessal
