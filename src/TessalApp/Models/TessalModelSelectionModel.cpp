/*
 * Holds which connection and which model answer requests, together with the installed list, the
 * connection state and the error shown beside them. Setters and operations change this state and
 * emit changed(), from which the finer signals are derived by comparing snapshots. A refresh takes
 * the active provider and the current revision, lists models on detached work and posts the answer
 * to the executor given to attach(). Replacing a connection draws a new revision, so an answer
 * begun under an older one is dropped. load() restores profiles and settings, and
 * prepareActiveConnection() then builds the active profile's client once its key has been read.
 */
#include "TessalApp/Models/TessalModelSelectionModel.h"

#include <QPointer>
#include <algorithm>

#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Models/TessalModelConnectionRows.h"

namespace tessal {
namespace {

// The result stays a TessalShownText instead of a finished string, so connectionError() can read
// it again after a language change. The failure's own sentence fills the %@ at the end.
TessalShownText savedConnectionsUnavailable(const std::string& detail) {
    return TessalShownText::format(
        "statusSavedConnectionsUnavailable",
        "Saved model connections could not be loaded. The original file has been preserved. %@", {detail});
}

TessalShownText activeConnectionUnavailable(const std::string& detail) {
    return TessalShownText::format(
        "statusActiveConnectionUnavailable",
        "The active model connection could not be opened. Edit the connection to check its key. %@", {detail});
}

// Thrown by the operations that save connections once load() has failed. They throw it before they
// reach the store, so the file that could not be read is not overwritten.
ModelProviderError recoveryError() {
    return ModelProviderError::invalidSettings(
        TessalAppText::string("statusConnectionStorageRecovery",
                              "The saved model connections need recovery before changes can be saved. The original "
                              "file has been preserved."));
}

}  // namespace

TessalModelSelectionModel::TessalModelSelectionModel(QObject* parent)
    : TessalModelSelectionModel(Dependencies{}, parent) {}

// Without given defaults an in-memory store is used, so the setters can write through
// preferences_.defaults without a null check. Store, built-in client and provider builders may
// stay empty, and each use tests for that.
TessalModelSelectionModel::TessalModelSelectionModel(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      builtinClient_(std::move(dependencies.builtinClient)),
      store_(std::move(dependencies.store)),
      preferences_{dependencies.defaults ? std::move(dependencies.defaults) : UserDefaults::inMemory()},
      providers_(std::move(dependencies.providers)) {
    // With nothing stored the recommended coding tag is taken, whether or not it is installed.
    // Under Auto, applyListing() can replace it once the installed models are known.
    selectedModel_ = preferences_.selectedModel().value_or(std::string(ModelCatalog::recommendedCodingTag));
    automaticModelSelection_ = preferences_.automaticallySelect();
    // Before any other follower, so that one that reads a value sees it announced.
    connect(this, &TessalModelSelectionModel::changed, this, &TessalModelSelectionModel::announceChangedValues);
    // The connection's name, status and error are read again in the new language.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this,
            &TessalModelSelectionModel::changed);
}

// Detached listings can outlive this object. The stop request asks them to end, and their QPointer
// drops an answer that still arrives.
TessalModelSelectionModel::~TessalModelSelectionModel() { workStop_.request_stop(); }

TessalModelSelectionModel::Announced TessalModelSelectionModel::currentAnnounced() const {
    return {connectionLabel(), isConnected(), isBuiltinConnection(), automaticModelProblemText(),
            automaticChatModelProblemText()};
}

void TessalModelSelectionModel::announceChangedValues() {
    const Announced now = currentAnnounced();
    // Until the first change a view may have read anything: every value is announced once.
    const bool first = !announced_;
    const Announced before = first ? Announced{} : *announced_;
    // The snapshot is stored before the signals go out. A slot that causes another changed() is
    // then compared with these values and does not announce the same difference twice.
    announced_ = now;
    if (first || now.connectionLabel != before.connectionLabel) emit connectionLabelChanged();
    if (first || now.connected != before.connected) emit connectedChanged();
    if (first || now.builtinConnection != before.builtinConnection) emit builtinConnectionChanged();
    // Both problem texts share one signal, so a change in the Chat text alone also makes the Work
    // text be read again.
    if (first || now.automaticModelProblem != before.automaticModelProblem ||
        now.automaticChatModelProblem != before.automaticChatModelProblem)
        emit automaticModelProblemChanged();
}

void TessalModelSelectionModel::attach(std::shared_ptr<MainExecutor> executor,
                                       std::shared_ptr<TessalAppSleeper> sleeper) {
    executor_ = std::move(executor);
    sleeper_ = std::move(sleeper);
}

// --- assignments ---

void TessalModelSelectionModel::persistSelection(bool modelChanged) {
    // The preferences hold the built-in engine's model only; a profile's model is saved in the
    // profile by selectInstalledModel(). The write happens even for an unchanged name, while the
    // callback runs only for a real change and after the write.
    if (isBuiltinConnection())
        preferences_.defaults->setString(TessalBuiltinModelPreferences::selectedModelKey, selectedModel_);
    if (modelChanged && selectionChanged) selectionChanged();
}

// Listeners hear changed() before the preference is written and before selectionChanged runs.
// Setting "a" over "a" emits nothing, yet still stores "a" for the built-in connection.
void TessalModelSelectionModel::setSelectedModel(std::string model) {
    const bool different = model != selectedModel_;
    selectedModel_ = std::move(model);
    if (different) emit changed();
    persistSelection(different);
}

void TessalModelSelectionModel::setAutomaticModelSelection(bool automatic) {
    const bool different = automatic != automaticModelSelection_;
    automaticModelSelection_ = automatic;
    if (different) emit changed();
    if (isBuiltinConnection())
        preferences_.defaults->setBool(TessalBuiltinModelPreferences::automaticSelectionKey, automatic);
}

// The return leaves the setter that uses the macro, not just the loop, so anything placed after it
// in a setter would be skipped for an equal value.
#define TESSAL_SET_PUBLISHED(member, value) \
    do {                                    \
        if ((member) == (value)) return;    \
        (member) = (value);                 \
        emit changed();                     \
    } while (false)

void TessalModelSelectionModel::setConnectionOperationInProgress(bool value) {
    TESSAL_SET_PUBLISHED(connectionOperationInProgress_, value);
}
namespace {

// Keeps `value` in `member`; true when the text as it reads now changed.
bool keepShown(std::optional<TessalShownText>& member, std::optional<TessalShownText> value) {
    // Two empty values count as the same, and one empty value against a text counts as a change.
    // The new value is kept even when both read alike now, because a different key may read
    // differently in another language.
    const bool same = value ? member && *member == value->text() : !member;
    member = std::move(value);
    return !same;
}

}  // namespace

std::optional<std::string> TessalModelSelectionModel::connectionStatus() const {
    return connectionStatus_ ? std::optional(connectionStatus_->text()) : std::nullopt;
}

std::optional<std::string> TessalModelSelectionModel::connectionError() const {
    return connectionError_ ? std::optional(connectionError_->text()) : std::nullopt;
}

void TessalModelSelectionModel::setConnectionStatus(std::optional<TessalShownText> status) {
    if (keepShown(connectionStatus_, std::move(status))) emit changed();
}
void TessalModelSelectionModel::setConnectionError(std::optional<TessalShownText> error) {
    if (keepShown(connectionError_, std::move(error))) emit changed();
}
void TessalModelSelectionModel::setIsConnected(bool value) { TESSAL_SET_PUBLISHED(isConnected_, value); }
void TessalModelSelectionModel::setIsStarting(bool value) { TESSAL_SET_PUBLISHED(isStarting_, value); }

#undef TESSAL_SET_PUBLISHED

// --- derived ---

std::optional<ModelConnectionProfile> TessalModelSelectionModel::activeConnectionProfile() const {
    // No active ID and an ID without a matching profile both give nullopt. Callers then use the
    // texts and rules for this computer.
    if (!activeConnectionID_) return std::nullopt;
    for (const auto& profile : connectionProfiles_)
        if (profile.id == *activeConnectionID_) return profile;
    return std::nullopt;
}

std::string TessalModelSelectionModel::activeConnectionName() const { return activeConnectionShownName().text(); }

TessalShownText TessalModelSelectionModel::activeConnectionShownName() const {
    if (const auto profile = activeConnectionProfile()) return profile->name;
    return TessalShownText::key("workspaceThisMac", "On this computer");
}

bool TessalModelSelectionModel::activeConnectionIsLocal() const {
    const auto profile = activeConnectionProfile();
    // Having no profile counts as local; otherwise the profile's endpoint decides.
    return !profile || TessalModelConnectionRows::isLocalEndpoint(profile->endpoint);
}

std::string TessalModelSelectionModel::inferenceLocationLabel() const { return inferenceLocation().text(); }

TessalShownText TessalModelSelectionModel::inferenceLocation() const {
    if (isBuiltinConnection()) return TessalShownText::key("workspaceThisMac", "On this computer");
    if (activeConnectionIsLocal()) return TessalShownText::key("statusLocalServer", "Local server");
    return TessalShownText::key("statusRemoteServer", "Remote server");
}

QString TessalModelSelectionModel::connectionLabel() const {
    std::string label;
    // The order decides what is shown when several states hold. During a visible refresh of a
    // connected engine the label reads "Checking connection", not "connected", and starting comes
    // before both.
    if (isStarting_)
        label = TessalAppText::string("statusStartingEngine", "Starting local engine");
    else if (showsRefresh())
        label = TessalAppText::string("statusCheckingConnection", "Checking connection");
    else if (isConnected_)
        label = TessalAppText::bundle().format("statusConnectionConnected", "%@ connected", {activeConnectionName()});
    else
        label = TessalAppText::bundle().format("statusConnectionOffline", "%@ offline", {activeConnectionName()});
    return QString::fromStdString(label);
}

// The pointer leads into models_ and is valid only until that list changes. Callers that emit
// changed() or return the model copy it first.
const LocalModel* TessalModelSelectionModel::listedModel(const std::string& name) const {
    const auto found = std::find_if(models_.begin(), models_.end(),
                                    [&](const LocalModel& model) { return modelNamesMatch(model.name, name); });
    return found == models_.end() ? nullptr : &*found;
}

bool TessalModelSelectionModel::modelIsAvailable() const { return listedModel(selectedModel_) != nullptr; }

std::optional<LocalModel> TessalModelSelectionModel::automaticChatModel(AgentEffort effort) const {
    if (!routesChats()) return std::nullopt;
    // The router is given a definite effort, so automatic is passed on as balanced. The Work
    // choice below does the same.
    return AgentModelRouter::selectModel(models_, selectedModel_,
                                         effort == AgentEffort::automatic ? AgentEffort::balanced : effort);
}

std::optional<LocalModel> TessalModelSelectionModel::automaticWorkModel(AgentEffort effort) const {
    if (!routesChats()) return std::nullopt;
    // An installed stored model wins over the ranking. If "a" is stored and installed while "b"
    // ranks first, Work uses "a"; "b" is used only when "a" is not listed.
    if (const auto* stored = listedModel(selectedModel_)) return *stored;
    auto ranked = AgentModelRouter::rankedCodingModels(
        models_, selectedModel_, effort == AgentEffort::automatic ? AgentEffort::balanced : effort);
    if (ranked.empty()) return std::nullopt;
    return std::move(ranked.front().model);
}

bool TessalModelSelectionModel::hasModelToAnswer(bool forChat) const {
    // A chat is routed when it is sent, so the stored choice need not be installed; Work
    // and Plan take the stored one when installed, else the coding model Auto ranks first.
    if (routesChats()) return forChat ? automaticChatModel().has_value() : automaticWorkModel().has_value();
    return modelIsAvailable();
}

// An empty result means that no model can be named. With manual selection the stored name is
// returned even when it is not in the list, whereas Auto without routing returns it only when it
// is installed.
std::string TessalModelSelectionModel::modelInUse(bool forChat, AgentEffort effort) const {
    if (routesChats()) {
        const auto chosen = forChat ? automaticChatModel(effort) : automaticWorkModel(effort);
        return chosen ? chosen->name : std::string();
    }
    if (automaticModelSelection_ && !modelIsAvailable()) return {};
    return selectedModel_;
}

bool TessalModelSelectionModel::lacksAutomaticModel(bool forChat) const {
    // Requiring a connection keeps the problem from being reported while models_ is empty merely
    // because no listing has succeeded yet.
    return automaticModelSelection_ && isConnected_ && isBuiltinConnection() && !hasModelToAnswer(forChat);
}

QString TessalModelSelectionModel::automaticModelProblemText() const {
    if (!lacksAutomaticModel()) return {};
    // The installed models answer in Chat: that is the nearer way out than a download.
    if (hasModelToAnswer(true))
        return QString::fromStdString(TessalAppText::string(
            "statusNoAutomaticWorkModel",
            "No installed model is eligible for Auto in Work. Switch to Chat to use the installed models, download "
            "a coding option, or use an installed model with manual selection."));
    return QString::fromStdString(TessalAutomaticModelSelectionError().message());
}

QString TessalModelSelectionModel::automaticChatModelProblemText() const {
    if (!lacksAutomaticModel(true)) return {};
    return QString::fromStdString(TessalAutomaticModelSelectionError(true).message());
}

std::shared_ptr<ModelProvider> TessalModelSelectionModel::activeProvider() const {
    // A configured client comes before the built-in one. A profile whose key has not been read yet
    // has neither, and the null result makes refreshCatalog() show it as not connected.
    if (configuredInferenceClient_) return configuredInferenceClient_;
    if (isBuiltinConnection()) return builtinClient_;
    return nullptr;
}

// --- operations ---

bool TessalModelSelectionModel::modelNamesMatch(const std::string& a, const std::string& b) const {
    // Profiles of other kinds compare names exactly. Ollama profiles and the case without a
    // profile use the catalogue's rule for installed names, so lookups must go through here and
    // not through ==.
    if (const auto profile = activeConnectionProfile(); profile && profile->kind != ModelProviderKind::ollama)
        return a == b;
    return ModelCatalog::sameInstalledName(a, b);
}

bool TessalModelSelectionModel::isSelectedModel(const std::string& name) const {
    return !automaticModelSelection_ && modelNamesMatch(selectedModel_, name);
}

// Several installed models can belong to one catalogue entry. A manual selection among them wins,
// then the model with the descriptor's own tag, then the first match in list order. With "x" and
// "y" installed for one entry and "y" selected by hand, the answer is "y".
std::optional<LocalModel> TessalModelSelectionModel::installedModel(const ModelDescriptor& descriptor) const {
    std::vector<const LocalModel*> matches;
    for (const auto& model : models_)
        if (const auto entry = ModelCatalog::descriptor(model.name); entry && entry->id() == descriptor.id())
            matches.push_back(&model);
    if (!automaticModelSelection_)
        for (const auto* model : matches)
            if (ModelCatalog::sameInstalledName(model->name, selectedModel_)) return *model;
    for (const auto& model : models_)
        if (ModelCatalog::sameInstalledName(model.name, descriptor.tag())) return model;
    if (!matches.empty()) return *matches.front();
    return std::nullopt;
}

ModelConnectionState TessalModelSelectionModel::stateWith(std::vector<ModelConnectionProfile> profiles,
                                                          ModelSettings builtin) const {
    // The active ID is taken from this object, so saving edited profiles or settings keeps the
    // same connection active.
    return ModelConnectionState{std::move(profiles), activeConnectionID_, std::move(builtin)};
}

LocalModel TessalModelSelectionModel::selectInstalledModel(const std::string& name) {
    const auto* found = listedModel(name);
    if (!found)
        throw ModelProviderError::invalidSettings(
            TessalAppText::string("statusDownloadBeforeSelecting", "Download this model before selecting it."));
    // A copy is needed because `found` points into models_, and a listener of changed() below may
    // replace that list.
    const LocalModel chosen = *found;
    if (activeConnectionID_) {
        // The edit is made on a copy that replaces the members only after the save. If recovery is
        // needed or the save throws, the profiles and the selection stay as they were.
        auto profiles = connectionProfiles_;
        const auto active = std::find_if(profiles.begin(), profiles.end(), [&](const ModelConnectionProfile& profile) {
            return profile.id == *activeConnectionID_;
        });
        if (active != profiles.end()) {
            active->selectedModel = chosen.name;
            if (!modelConnectionsWritable_) throw recoveryError();
            if (store_) store_->save(stateWith(profiles, builtinModelSettings_));
            connectionProfiles_ = std::move(profiles);
            emit changed();
        }
    }
    // The name is set before Auto is switched off. For the built-in connection the two calls also
    // store both values, so the manual choice is there at the next start.
    setSelectedModel(chosen.name);
    setAutomaticModelSelection(false);
    return chosen;
}

void TessalModelSelectionModel::useAutomaticSelection(bool forChat) {
    // Auto is switched on before a model is looked for and stays on when none is found and the
    // error below is thrown.
    setAutomaticModelSelection(true);
    std::optional<LocalModel> chosen;
    if (forChat) {
        chosen = AgentModelRouter::selectModel(models_, selectedModel_, AgentEffort::balanced);
    } else {
        // A refusal by the router becomes an empty choice, so Chat and Work report the missing
        // model through the same error type.
        try {
            chosen = AgentModelRouter::selectCodingModel(models_, selectedModel_, true, AgentEffort::balanced);
        } catch (const std::exception&) {
        }
    }
    if (!chosen) throw TessalAutomaticModelSelectionError(forChat);
    // A chat is routed when sent; its pick is stored only where Work's Auto would take it
    // too, so that Auto chosen in Chat gives Work no model that Work's Auto refuses.
    if (forChat) {
        // If Chat picks "c" and the coding ranking holds only "a" and "b", the function returns
        // with Auto on and the stored model unchanged.
        const auto ranked = AgentModelRouter::rankedCodingModels(models_, chosen->name, AgentEffort::balanced);
        if (std::none_of(ranked.begin(), ranked.end(),
                         [&](const TessalScoredModel& entry) { return entry.model.name == chosen->name; }))
            return;
    }
    setSelectedModel(chosen->name);
}

void TessalModelSelectionModel::load() {
    if (!store_) return;
    ModelConnectionState state;
    try {
        state = store_->load();
    } catch (const std::exception&) {
        // From here on, saving operations throw recoveryError(). The rest of the state keeps the
        // values it had before loading.
        modelConnectionsWritable_ = false;
        setConnectionError(savedConnectionsUnavailable(errorSentence(std::current_exception())));
        return;
    }
    connectionProfiles_ = std::move(state.profiles);
    builtinModelSettings_ = state.builtinSettings;
    activeConnectionID_ = state.activeConnectionID;
    emit changed();
    // Default settings keep the client given to the constructor; only changed settings need a new
    // one.
    if (builtinModelSettings_ != ModelSettings{} && providers_.builtin) {
        try {
            builtinClient_ = providers_.builtin(builtinModelSettings_);
        } catch (const std::exception&) {
            // The message stays; the active connection's own model is still applied
            // below, so that requests never name the built-in engine's model.
            setConnectionError(activeConnectionUnavailable(errorSentence(std::current_exception())));
        }
    }
    // A profile names its own model, so Auto is switched off. This comes after the active ID is
    // set, because the setters ask isBuiltinConnection() whether to write the built-in engine's
    // preferences.
    if (const auto profile = activeConnectionProfile()) {
        setSelectedModel(profile->selectedModel);
        setAutomaticModelSelection(false);
    }
}

bool TessalModelSelectionModel::isCurrentPreparation(const Uuid& revision,
                                                     const ModelConnectionProfile& profile) const {
    // A preparation counts only while the revision and the whole profile are unchanged and no
    // client has been set. An edited endpoint under the same ID therefore makes it stale.
    if (stopped_ || workStop_.stop_requested() || connectionRevision_ != revision) return false;
    const auto active = activeConnectionProfile();
    return active && *active == profile && !configuredInferenceClient_;
}

void TessalModelSelectionModel::prepareActiveConnection(KeyReader readKey, std::function<bool()> canApply,
                                                        std::function<void()> done) {
    const auto profile = activeConnectionProfile();
    // Each way out of this function and of the key callback calls done(), also when nothing is
    // prepared, so the caller can continue its sequence.
    if (!profile || configuredInferenceClient_ || !canApply() || stopped_ || workStop_.stop_requested()) {
        done();
        return;
    }
    const Uuid revision = connectionRevision_;
    QPointer<TessalModelSelectionModel> weak(this);
    readKey(profile->id, [weak, revision, profile = *profile, canApply, done](TessalKeyReadResult result) {
        if (!weak) {
            done();
            return;
        }
        auto& self = *weak;
        // Reading a key can take time, during which the user may switch or edit the connection.
        // The check is repeated so that the old key does not produce a client for the new
        // connection.
        if (!canApply() || !self.isCurrentPreparation(revision, profile)) {
            done();
            return;
        }
        std::exception_ptr failure = result.error;
        if (!failure && !result.key) {
            done();  // cancelled
            return;
        }
        if (!failure) {
            try {
                self.configuredInferenceClient_ = self.providers_.configured(profile, *result.key);
                // The member is reset directly and not through its setter, so one changed() covers
                // both the new client and the cleared error.
                self.connectionError_.reset();
                emit self.changed();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        // This handles a failed key read as well as a failed client. A cancellation leaves no
        // message, nor does a failure whose connection has been replaced meanwhile.
        if (failure && !isCancellation(failure) && canApply() && self.isCurrentPreparation(revision, profile))
            self.setConnectionError(activeConnectionUnavailable(errorSentence(failure)));
        done();
    });
}

void TessalModelSelectionModel::activate(TessalModelConnectionActivation activation) {
    // The new revision makes running listings and key reads stale. A stale listing no longer
    // clears isRefreshing_, so it is cleared here; otherwise later refreshes would be skipped.
    connectionRevision_ = Uuid::random();
    isRefreshing_ = false;
    activeConnectionID_ = activation.id;
    configuredInferenceClient_ = std::move(activation.provider);
    isConnected_ = false;
    // The list belongs to the connection being left. The new one counts as offline until its own
    // listing succeeds.
    models_.clear();
    emit changed();
    // The connection is switched first because these setters ask isBuiltinConnection() whether to
    // write the preferences. In the other order a profile's model could be stored as the built-in
    // engine's.
    setSelectedModel(std::move(activation.model));
    setAutomaticModelSelection(activation.automaticallySelect);
    setConnectionError(std::nullopt);
}

void TessalModelSelectionModel::replaceConfiguredProvider(std::shared_ptr<ModelProvider> provider,
                                                          std::vector<ModelConnectionProfile> profiles) {
    // Unlike activate(), this keeps the selection, the model list and the connected state; only
    // the client and the profiles are exchanged. A listing from the former client is still
    // dropped.
    connectionRevision_ = Uuid::random();
    isRefreshing_ = false;
    configuredInferenceClient_ = std::move(provider);
    connectionProfiles_ = std::move(profiles);
    emit changed();
}

void TessalModelSelectionModel::setConnectionProfiles(std::vector<ModelConnectionProfile> profiles) {
    connectionProfiles_ = std::move(profiles);
    emit changed();
}

void TessalModelSelectionModel::applyBuiltinSettings(const ModelSettings& settings) {
    // Validating, building the client and saving all come before the first member is changed. If
    // one of them throws, the engine settings and the client in use stay as they were.
    const ModelSettings validated = settings.validated();
    auto client = providers_.builtin ? providers_.builtin(validated) : nullptr;
    const auto state = stateWith(connectionProfiles_, validated);
    if (!modelConnectionsWritable_) throw recoveryError();
    if (store_) store_->save(state);
    builtinModelSettings_ = validated;
    builtinClient_ = std::move(client);
    connectionRevision_ = Uuid::random();
    isRefreshing_ = false;
    emit changed();
}

// --- refresh ---

void TessalModelSelectionModel::refreshCatalog(std::function<void(TessalModelCatalogRefresh)> done, Progress progress,
                                               std::stop_token caller) {
    // A request during a running refresh is answered as skipped and is not queued, so at most one
    // listing per revision is applied.
    if (stopped_ || isRefreshing_) {
        done(TessalModelCatalogRefresh::skipped());
        return;
    }
    const auto provider = activeProvider();
    if (!provider) {
        // Having no provider is reported as skipped, not failed, and views are told only if there
        // was a connection or a list to clear.
        const bool different = isConnected_ || !models_.empty();
        isConnected_ = false;
        models_.clear();
        if (different) emit changed();
        done(TessalModelCatalogRefresh::skipped());
        return;
    }
    const Uuid revision = connectionRevision_;
    isRefreshing_ = true;
    // A hidden refresh does not announce its start. Its successful end emits changed() only when
    // the list or the connected state differs, so background checks do not make the label flicker.
    refreshIsHidden_ = progress == Progress::hidden;
    if (!refreshIsHidden_) emit changed();

    QPointer<TessalModelSelectionModel> weak(this);
    // The work runs away from this object's thread, so it takes its own copies of the executor and
    // the provider and touches members only in the posted part. The shared provider stays alive
    // even if the connection is replaced.
    auto executor = executor_;
    startDetachedWork(workStop_.get_token(), [weak, executor, provider, revision, caller, done = std::move(done)] {
        std::optional<std::vector<LocalModel>> listed;
        std::exception_ptr failure;
        // The listing stops with this model's work and with the caller's.
        std::stop_source listing;
        // The callbacks refer to `listing`, so they are declared after it and destroyed before it.
        // If a token has already been stopped, its callback runs at once and the listing starts
        // with a stop requested.
        std::stop_callback byModel(task::currentStopToken(), [&listing] { listing.request_stop(); });
        std::stop_callback byCaller(caller, [&listing] { listing.request_stop(); });
        try {
            task::withStopToken(listing.get_token(), [&] { listed = provider->models(); });
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, revision, caller, listed = std::move(listed), failure, done] {
            if (!weak) return;
            auto& self = *weak;
            // The captured list is const inside this lambda, so a copy is taken that the fallback
            // below can fill.
            auto list = listed;
            if (failure) {
                bool unavailable = false;
                try {
                    std::rethrow_exception(failure);
                } catch (const ModelProviderError& error) {
                    unavailable = error.kind() == ModelProviderError::Kind::modelListUnavailable;
                } catch (...) {
                }
                // Some servers answer requests but offer no model list. With "m" selected on such
                // a connection the list becomes just "m" and the connection counts as connected;
                // the built-in engine gets no such fallback.
                if (unavailable && !self.isBuiltinConnection() && !self.selectedModel_.empty())
                    list = std::vector<LocalModel>{bareLocalModel(self.selectedModel_)};
            }
            const bool current = self.connectionRevision_ == revision;
            if (!current || self.stopped_ || self.workStop_.stop_requested() || caller.stop_requested()) {
                // Under a newer revision the flag may already belong to another refresh, so it is
                // cleared only when this one is still current. A hidden refresh ends without a
                // signal.
                if (current && self.isRefreshing_) {
                    const bool shown = self.showsRefresh();
                    self.isRefreshing_ = false;
                    if (shown) emit self.changed();
                }
                done(TessalModelCatalogRefresh::skipped());
                return;
            }
            if (!list) {
                self.isConnected_ = false;
                self.models_.clear();
                self.isRefreshing_ = false;
                emit self.changed();
                done(TessalModelCatalogRefresh::failed(errorSentence(failure)));
                return;
            }
            self.applyListing(revision, std::move(*list));
            done(TessalModelCatalogRefresh::refreshed());
        });
    });
}

void TessalModelSelectionModel::applyListing(const Uuid& revision, std::vector<LocalModel> listed) {
    const bool builtin = isBuiltinConnection();
    // For the built-in connection, any name containing "cloud" in any letter case is left out, so
    // "Abc-Cloud" never reaches the list or Auto. Other connections keep such names.
    if (builtin)
        std::erase_if(listed, [](const LocalModel& model) {
            return text::lowercased(model.name).find("cloud") != std::string::npos;
        });
    // The engine lists the same models most of the time: the sorted answer of the same
    // listing in the same language is taken again instead of sorting anew.
    const std::string language = interfaceLanguage();
    if (listed == lastListing_ && language == lastListingLanguage_) {
        listed = lastSorted_;
    } else {
        // The listing is remembered unsorted, since the next answer is compared before sorting.
        // The language belongs to the key because the sort order depends on it.
        lastListing_ = listed;
        lastListingLanguage_ = language;
        sortModelsByName(listed, language);
        lastSorted_ = listed;
    }
    // A selected model that the server does not list is added so that it stays selectable. It goes
    // in after the sorted copy is stored, because it depends on the selection, and therefore
    // stands last.
    if (!builtin && !selectedModel_.empty() &&
        std::none_of(listed.begin(), listed.end(),
                     [this](const LocalModel& model) { return modelNamesMatch(model.name, selectedModel_); }))
        listed.push_back(bareLocalModel(selectedModel_));
    // An unchanged list keeps its storage: views and the menu see no reset.
    const bool listChanged = listed != models_;
    if (listChanged) models_ = std::move(listed);
    const bool connectedChanged = !isConnected_;
    isConnected_ = true;

    // The new list must already be in models_, since modelIsAvailable() reads it. Among the
    // automatic coding candidates the recommended tag wins, else the first by name; without
    // candidates the stored choice stays.
    if (builtin && automaticModelSelection_ && !modelIsAvailable()) {
        std::vector<const LocalModel*> candidates;
        for (const auto& model : models_)
            if (const auto entry = ModelCatalog::descriptor(model.name); entry && entry->isAutomaticCodingCandidate())
                candidates.push_back(&model);
        if (!candidates.empty()) {
            const LocalModel* choice = candidates.front();
            for (const auto* candidate : candidates)
                if (modelNamesMatch(candidate->name, std::string(ModelCatalog::recommendedCodingTag))) {
                    choice = candidate;
                    break;
                }
            setSelectedModel(choice->name);
        }
    }
    // setSelectedModel() can run listeners that switch the connection, so the revision is compared
    // again. If it has changed, the flag is left to whoever drew the new one.
    const bool refreshingChanged = connectionRevision_ == revision && showsRefresh();
    if (connectionRevision_ == revision) isRefreshing_ = false;
    if (listChanged || connectedChanged || refreshingChanged) emit changed();
}

void TessalModelSelectionModel::startPeriodicRefresh(PeriodicBody body) {
    periodicBody_ = std::move(body);
    // Each start gets its own number. If a first timer holds 1 and a second start raises the count
    // to 2, the first finds the difference when it wakes and ends, so only one chain keeps
    // running.
    armPeriodicRefresh(++periodicGeneration_);
}

void TessalModelSelectionModel::armPeriodicRefresh(int generation) {
    if (!sleeper_ || stopped_) return;
    QPointer<TessalModelSelectionModel> weak(this);
    sleeper_->after(std::chrono::duration_cast<std::chrono::milliseconds>(refreshPeriod), [weak, generation] {
        if (!weak || weak->stopped_ || weak->periodicGeneration_ != generation || !weak->periodicBody_) return;
        // The next wait is armed by the body's completion callback and not by a fixed clock, so a
        // slow refresh delays the following one instead of overlapping it.
        weak->periodicBody_([weak, generation] {
            if (weak) weak->armPeriodicRefresh(generation);
        });
    });
}

void TessalModelSelectionModel::stop() {
    // The flag keeps later refreshes, key preparations and timers from starting. Raising the
    // generation ends a timer already waiting, and dropping the body releases what it captured.
    stopped_ = true;
    ++periodicGeneration_;
    periodicBody_ = nullptr;
    workStop_.request_stop();
}

}  // namespace tessal
