#pragma once

// The active connection and model, the installed models and their periodic refresh:
// what every chat and agent run asks before it sends. Lives on the main thread; the
// listing and the key read run on workers and come back in one posted slice that
// checks the connection revision before it writes. The application model's
// operations (engine start, user choices) build on it; the feature checks are
// TessalModelFeatureState's.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Basics/AgentEffort.h"
#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/ModelSettings.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"
#include "TessalConversation/Runs/TessalRunHandle.h"
#include "TessalModelData/Connections/ModelConnectionStore.h"

namespace tessal {

class MainExecutor;
struct ModelDescriptor;
class TessalAppSleeper;

class TessalModelSelectionModel : public QObject {
    Q_OBJECT
    // What the window shows at all times (the rail, the sidebar's footer, the composer's
    // follow-up row) has a signal of its own, sent only when its value changed, so that a
    // connection check's or a refresh's progress re-reads none of it. The rest, which the
    // model manager's page reads, follows `changed`.
    Q_PROPERTY(QString connectionLabel READ connectionLabel NOTIFY connectionLabelChanged)
    Q_PROPERTY(QString selectedModel READ selectedModelText NOTIFY changed)
    Q_PROPERTY(bool automaticModelSelection READ automaticModelSelection NOTIFY changed)
    Q_PROPERTY(bool isBuiltinConnection READ isBuiltinConnection NOTIFY builtinConnectionChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY connectedChanged)
    Q_PROPERTY(bool isRefreshing READ showsRefresh NOTIFY changed)
    Q_PROPERTY(bool isStarting READ isStarting NOTIFY changed)
    Q_PROPERTY(QString activeConnectionName READ activeConnectionNameText NOTIFY changed)
    Q_PROPERTY(int modelCount READ modelCount NOTIFY changed)
    // What the connections list shows under the rows.
    Q_PROPERTY(bool connectionOperationInProgress READ connectionOperationInProgress NOTIFY changed)
    Q_PROPERTY(QString connectionStatus READ connectionStatusText NOTIFY changed)
    Q_PROPERTY(QString connectionError READ connectionErrorText NOTIFY changed)
    Q_PROPERTY(QString activeConnectionID READ activeConnectionIDText NOTIFY changed)
    Q_PROPERTY(bool activeConnectionIsLocal READ activeConnectionIsLocal NOTIFY changed)
    Q_PROPERTY(QString inferenceLocationLabel READ inferenceLocationLabelText NOTIFY changed)
    // Empty, or why nothing can be sent while Auto finds no installed model: for the
    // development agent (Work and Plan), and for a chat.
    Q_PROPERTY(QString automaticModelProblem READ automaticModelProblemText NOTIFY automaticModelProblemChanged)
    Q_PROPERTY(QString automaticChatModelProblem READ automaticChatModelProblemText NOTIFY automaticModelProblemChanged)
public:
    // Reads the API key of a connection off the main thread; the reply comes back on it.
    using KeyReader = std::function<void(Uuid connectionID, std::function<void(TessalKeyReadResult)> reply)>;
    // The periodic body; it calls `done` on the main thread when it has finished.
    using PeriodicBody = std::function<void(std::function<void()> done)>;

    static constexpr std::chrono::seconds refreshPeriod{10};

    struct Dependencies {
        std::shared_ptr<UserDefaults> defaults;     // in memory when absent
        std::optional<ModelConnectionStore> store;  // absent: nothing is read or saved
        std::shared_ptr<ModelProvider> builtinClient;
        TessalModelProviderBuilders providers;
    };

    // A selection with nothing saved and no engine client (tests of other parts).
    explicit TessalModelSelectionModel(QObject* parent = nullptr);
    explicit TessalModelSelectionModel(Dependencies dependencies, QObject* parent = nullptr);
    ~TessalModelSelectionModel() override;

    // Where results come back and how the periodic refresh waits; set by the
    // application model before `load`.
    void attach(std::shared_ptr<MainExecutor> executor, std::shared_ptr<TessalAppSleeper> sleeper);

    // --- state ---
    const std::vector<LocalModel>& models() const { return models_; }
    int modelCount() const { return static_cast<int>(models_.size()); }
    const std::string& selectedModel() const { return selectedModel_; }
    QString selectedModelText() const { return QString::fromStdString(selectedModel_); }
    bool automaticModelSelection() const { return automaticModelSelection_; }
    const std::vector<ModelConnectionProfile>& connectionProfiles() const { return connectionProfiles_; }
    const std::optional<Uuid>& activeConnectionID() const { return activeConnectionID_; }
    const ModelSettings& builtinModelSettings() const { return builtinModelSettings_; }
    bool connectionOperationInProgress() const { return connectionOperationInProgress_; }
    // The connection's status and error as they read now; both are kept as shown texts, so
    // that they follow the interface language.
    std::optional<std::string> connectionStatus() const;
    std::optional<std::string> connectionError() const;
    const std::optional<TessalShownText>& shownConnectionError() const { return connectionError_; }
    QString connectionStatusText() const { return QString::fromStdString(connectionStatus().value_or("")); }
    QString connectionErrorText() const { return QString::fromStdString(connectionError().value_or("")); }
    // Empty while the built-in engine is active.
    QString activeConnectionIDText() const {
        return activeConnectionID_ ? QString::fromStdString(activeConnectionID_->text()) : QString();
    }
    bool isConnected() const { return isConnected_; }
    // True while any refresh runs (the guard against a second one).
    bool isRefreshing() const { return isRefreshing_; }
    // True while a refresh that the views show runs; a background refresh runs unseen.
    bool showsRefresh() const { return isRefreshing_ && !refreshIsHidden_; }
    bool isStarting() const { return isStarting_; }
    const std::shared_ptr<ModelProvider>& configuredInferenceClient() const { return configuredInferenceClient_; }
    const std::shared_ptr<ModelProvider>& builtinClient() const { return builtinClient_; }
    const Uuid& connectionRevision() const { return connectionRevision_; }
    bool modelConnectionsWritable() const { return modelConnectionsWritable_; }
    const std::optional<ModelConnectionStore>& store() const { return store_; }
    const TessalModelProviderBuilders& providers() const { return providers_; }
    const TessalBuiltinModelPreferences& preferences() const { return preferences_; }
    bool stopped() const { return stopped_; }
    // Stopped by `stop`: the token of the workers this model and its owner start.
    std::stop_token workToken() const { return workStop_.get_token(); }

    // Each assignment persists as the built-in engine's choice while it is active; a
    // different model also calls `selectionChanged`.
    void setSelectedModel(std::string model);
    void setAutomaticModelSelection(bool automatic);
    void setConnectionOperationInProgress(bool value);
    void setConnectionStatus(std::optional<TessalShownText> status);
    void setConnectionError(std::optional<TessalShownText> error);
    void setIsConnected(bool value);
    void setIsStarting(bool value);
    std::function<void()> selectionChanged;

    // --- derived ---
    virtual bool isBuiltinConnection() const { return !activeConnectionID_.has_value(); }
    std::optional<ModelConnectionProfile> activeConnectionProfile() const;
    std::string activeConnectionName() const;
    // The same name kept to be shown later: the built-in engine's is made from its key
    // when read, a saved connection's is its own.
    TessalShownText activeConnectionShownName() const;
    QString activeConnectionNameText() const { return QString::fromStdString(activeConnectionName()); }
    bool activeConnectionIsLocal() const;
    std::string inferenceLocationLabel() const;
    // Where requests run, kept to be shown later (a status made now and read after a switch).
    TessalShownText inferenceLocation() const;
    QString inferenceLocationLabelText() const { return QString::fromStdString(inferenceLocationLabel()); }
    virtual QString connectionLabel() const;
    bool modelIsAvailable() const;
    // Whether Auto chooses a chat's model when it is sent: Auto is on with the built-in engine.
    bool routesChats() const { return automaticModelSelection_ && isBuiltinConnection(); }
    // The installed model a chat sent now goes to while Auto chooses it (the router's
    // choice for `effort`, `automatic` ranking as balanced); none while it does not, or
    // when nothing installed is eligible.
    std::optional<LocalModel> automaticChatModel(AgentEffort effort = AgentEffort::balanced) const;
    // The same for Work and Plan: the stored model when installed, else the coding model
    // the agent's router ranks first; none while Auto does not choose or none is eligible.
    std::optional<LocalModel> automaticWorkModel(AgentEffort effort = AgentEffort::balanced) const;
    // Whether a message has a model to go to: while Auto chooses, the one it would choose
    // for the mode; otherwise the chosen model is installed.
    bool hasModelToAnswer(bool forChat) const;
    // The model the selection names as the one in use: while Auto chooses, the one it would
    // choose for the mode and `effort`; otherwise none while Auto holds a model that is not
    // installed.
    std::string modelInUse(bool forChat = false, AgentEffort effort = AgentEffort::balanced) const;
    // Auto is on, the engine answered, and no installed model is eligible for it.
    bool lacksAutomaticModel(bool forChat = false) const;
    QString automaticModelProblemText() const;
    QString automaticChatModelProblemText() const;
    // The provider a listing or a check goes to: the configured one, else the built-in
    // client while the built-in engine is active.
    std::shared_ptr<ModelProvider> activeProvider() const;

    // --- operations ---
    bool modelNamesMatch(const std::string& a, const std::string& b) const;
    bool isSelectedModel(const std::string& name) const;
    std::optional<LocalModel> installedModel(const ModelDescriptor& descriptor) const;
    // Throws ModelProviderError (not installed, saves refused) or the store's error.
    LocalModel selectInstalledModel(const std::string& name);
    // Throws TessalAutomaticModelSelectionError; Auto stays on.
    void useAutomaticSelection(bool forChat);
    // Restores the saved connection state (construction); never throws.
    virtual void load();
    // Reads the active connection's key and builds its provider; `done` runs on the
    // main thread when it has finished or given up.
    virtual void prepareActiveConnection(KeyReader readKey, std::function<bool()> canApply, std::function<void()> done);
    void activate(TessalModelConnectionActivation activation);
    void replaceConfiguredProvider(std::shared_ptr<ModelProvider> provider,
                                   std::vector<ModelConnectionProfile> profiles);
    // Publishes a saved list; the active connection and its provider stay.
    void setConnectionProfiles(std::vector<ModelConnectionProfile> profiles);
    // Throws the validation, builder, recovery or store error.
    void applyBuiltinSettings(const ModelSettings& settings);

    // Lists the active connection's models on a worker; `done` gets the outcome on the
    // main thread (at once when skipped before the listing). A hidden refresh (the
    // periodic one) does not publish its progress, so an unchanged listing tells the
    // views nothing at all.
    enum class Progress { shown, hidden };
    // A stop of `caller` ends the listing and makes the outcome skipped.
    void refreshCatalog(std::function<void(TessalModelCatalogRefresh)> done, Progress progress = Progress::shown,
                        std::stop_token caller = {});
    // Runs `body` 10 s after the start and then 10 s after each run has finished,
    // until stopped or replaced.
    virtual void startPeriodicRefresh(PeriodicBody body);
    // Shut-down: no refresh or preparation starts or applies any more.
    virtual void stop();

signals:
    // Any value changed; the C++ followers hang on it.
    void changed();
    // Each sent after `changed`, only when its value differs from the one last announced.
    void connectionLabelChanged();
    void connectedChanged();
    void builtinConnectionChanged();
    // Either problem text.
    void automaticModelProblemChanged();

private:
    // The values with a signal of their own, as last announced.
    struct Announced {
        QString connectionLabel;
        bool connected = false;
        bool builtinConnection = true;
        QString automaticModelProblem;
        QString automaticChatModelProblem;
    };
    Announced currentAnnounced() const;
    void announceChangedValues();
    // The listed model of that name (as names match here), if any.
    const LocalModel* listedModel(const std::string& name) const;

    void persistSelection(bool modelChanged);
    void applyListing(const Uuid& revision, std::vector<LocalModel> listed);
    void armPeriodicRefresh(int generation);
    bool isCurrentPreparation(const Uuid& revision, const ModelConnectionProfile& profile) const;
    ModelConnectionState stateWith(std::vector<ModelConnectionProfile> profiles, ModelSettings builtin) const;

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalAppSleeper> sleeper_;
    std::stop_source workStop_;

    std::vector<LocalModel> models_;
    std::string selectedModel_;
    bool automaticModelSelection_ = true;
    std::vector<ModelConnectionProfile> connectionProfiles_;
    std::optional<Uuid> activeConnectionID_;
    ModelSettings builtinModelSettings_;
    bool connectionOperationInProgress_ = false;
    std::optional<TessalShownText> connectionStatus_;
    std::optional<TessalShownText> connectionError_;
    bool isConnected_ = false;
    bool isRefreshing_ = false;
    bool refreshIsHidden_ = false;
    bool isStarting_ = false;

    std::shared_ptr<ModelProvider> configuredInferenceClient_;
    Uuid connectionRevision_ = Uuid::random();
    bool modelConnectionsWritable_ = true;
    std::shared_ptr<ModelProvider> builtinClient_;
    std::optional<ModelConnectionStore> store_;
    TessalBuiltinModelPreferences preferences_;
    TessalModelProviderBuilders providers_;
    std::vector<LocalModel> lastListing_;
    std::string lastListingLanguage_;
    std::vector<LocalModel> lastSorted_;
    int periodicGeneration_ = 0;
    PeriodicBody periodicBody_;
    std::optional<Announced> announced_;

protected:
    // Stand-ins of views' tests fill the list without a provider.
    void setModels(std::vector<LocalModel> models) {
        models_ = std::move(models);
        emit changed();
    }
    void setBuiltinClient(std::shared_ptr<ModelProvider> client) {
        builtinClient_ = std::move(client);
        emit changed();
    }
    // Shows a refresh in progress, as a refresh the user started does.
    void setShownRefresh(bool refreshing) {
        isRefreshing_ = refreshing;
        refreshIsHidden_ = false;
        emit changed();
    }

    bool stopped_ = false;
};

}  // namespace tessal
