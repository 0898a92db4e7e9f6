/*
 * Holds the form for one model connection and runs its discovery, test and save. `begin` fills the
 * form, edits pass through `edit`, which compares the state before and after and resets what no
 * longer holds, and operations go through `perform`. Each operation carries a generation ID and a
 * stop token, and its late answers are dropped when the ID has moved on. `armed_` keeps these
 * reactions off while the form is being filled.
 */
#include "TessalApp/Models/TessalModelConnectionEditor.h"

#include <algorithm>
#include <utility>

#include "Platform/ByteCountFormat.h"
#include "Platform/Crypto.h"
#include "Platform/Error.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelRankingPresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Catalog/TessalModelFeaturePolicy.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/TessalClaudeConnectionPreset.h"
#include "TessalModelData/Connections/TessalDeepSeekConnectionPreset.h"
#include "TessalModelData/Connections/TessalOpenAIConnectionPreset.h"

namespace tessal {

namespace {

// Model names, keys and texts are kept as UTF-8 strings here and converted only at the border to
// the views.
QString qt(const std::string& text) { return QString::fromStdString(text); }

bool isBlank(const std::string& text) { return text::isWhitespaceOrEmpty(text); }

bool listsModel(const std::vector<LocalModel>& models, const std::string& name) {
    return std::any_of(models.begin(), models.end(), [&](const LocalModel& model) { return model.name == name; });
}

std::exception_ptr cancellation() { return std::make_exception_ptr(CancellationError()); }

}  // namespace

TessalModelConnectionEditor::TessalModelConnectionEditor(Collaborators with, QObject* parent)
    : QObject(parent),
      selection_(with.selection),
      downloads_(with.downloads),
      featureChecks_(with.featureChecks),
      manager_(with.manager),
      connections_(with.connections),
      fields_(new TessalModelSettingsFieldsController(this)) {
    // Also called for drafts this class sets itself; `settingsEdited` ignores them until `armed_`
    // is set.
    fields_->draftChanged = [this] { settingsEdited(); };
    // What `canOperate`, the thinking support and the feature notice read.
    connect(with.manager, &TessalModelManagerModel::canManageModelSelectionChanged, this,
            &TessalModelConnectionEditor::outsideChanged);
    connect(with.selection, &TessalModelSelectionModel::changed, this, &TessalModelConnectionEditor::outsideChanged);
    connect(with.downloads, &TessalModelDownloads::activeChanged, this, &TessalModelConnectionEditor::outsideChanged);
    connect(with.features, &TessalModelFeatureState::changed, this, &TessalModelConnectionEditor::outsideChanged);
}

// Asks a running operation to stop. Its completion then finds the weak pointer null and does
// nothing.
TessalModelConnectionEditor::~TessalModelConnectionEditor() { stop_.request_stop(); }

// Needed before each use of the collaborators, and again in callbacks, since they may have gone
// while an answer was on its way.
bool TessalModelConnectionEditor::live() const {
    return selection_ && downloads_ && featureChecks_ && manager_ && connections_;
}

// --- opening and closing ---

void TessalModelConnectionEditor::begin(ModelConnectionProfile profile) {
    // Ends the previous form's operation. The new ID below makes its completion return early, so
    // `busy_` has to be cleared here as well.
    stop_.request_stop();
    operationID_ = Uuid::random();
    // Off until the form is complete, so that the `setDraft` calls below neither cancel anything
    // nor announce a half-filled form.
    armed_ = false;
    closed_ = false;
    profile_ = std::move(profile);
    fields_->setDraft(TessalModelSettingsDraft(profile_.settings));
    // Settings that differ from the defaults are shown at once rather than left hidden.
    showsCustomizedSettings_ = profile_.settings != ModelSettings{};
    apiKey_.clear();
    keyEdited_ = false;
    discovered_.clear();
    precision_.clear();
    busy_ = false;
    error_.reset();
    testResult_.reset();
    // The form checks the stored choice once when it is first shown.
    const auto support = thinkingSupport();
    // While support is unverified the offered choices are not known, so the stored one is left
    // alone.
    if (support.kind() != TessalModelThinkingSupport::Kind::unverified) {
        const auto offered = TessalModelThinkingChoice::available(support);
        if (std::find(offered.begin(), offered.end(), fields_->draft().thinking) == offered.end()) {
            auto draft = fields_->draft();
            draft.thinking = {};
            fields_->setDraft(std::move(draft));
        }
    }
    synchronizeFields();
    // The baseline for later comparisons, taken with the key still empty; `loadKey` replaces it
    // once the stored key arrives.
    fingerprint_ = endpointFingerprint();
    armed_ = true;
    emit changed();
    // Last, because the answer compares itself with the profile and the flags set above.
    loadKey();
}

bool TessalModelConnectionEditor::beginNew(const QString& preset) {
    if (!live()) return false;
    if (preset == QLatin1String("deepSeek")) {
        begin(TessalDeepSeekConnectionPreset::makeProfile());
    } else if (preset == QLatin1String("claude")) {
        begin(TessalClaudeConnectionPreset::makeProfile());
    } else if (preset == QLatin1String("openAI")) {
        begin(TessalOpenAIConnectionPreset::makeProfile());
    } else if (preset == QLatin1String("server")) {
        // The fresh ID belongs to no saved connection, so `loadKey` will not look for a key.
        ModelConnectionProfile blank;
        blank.id = Uuid::random();
        blank.kind = ModelProviderKind::openAICompatible;
        begin(std::move(blank));
    } else {
        // An unknown preset leaves the form that is open as it was.
        return false;
    }
    return true;
}

bool TessalModelConnectionEditor::beginEditing(const QString& connectionID) {
    if (!live()) return false;
    const auto id = Uuid::parse(connectionID.toStdString());
    if (!id) return false;
    for (const auto& profile : selection_->connectionProfiles())
        if (profile.id == *id) {
            // The form works on its own copy; the saved profile is touched only through
            // `saveConnection`.
            begin(profile);
            return true;
        }
    return false;
}

void TessalModelConnectionEditor::close() {
    cancelTask();
    armed_ = false;
    // Stops a key read still under way from filling a closed form. The field values stay until the
    // next `begin` resets them.
    closed_ = true;
}

// The stored key of a saved connection, read on the key worker. It is taken as a first
// value: the fingerprint it gives becomes the one the resets compare with, so that merely
// opening the editor neither forgets the connection's feature checks nor stops their
// verification. A key typed meanwhile wins; a failed read never falls back to anything.
void TessalModelConnectionEditor::loadKey() {
    if (!live()) return;
    const auto& saved = selection_->connectionProfiles();
    const bool isSaved = std::any_of(saved.begin(), saved.end(),
                                     [&](const ModelConnectionProfile& entry) { return entry.id == profile_.id; });
    // A connection not yet saved has no stored key to read.
    if (!isSaved) return;
    QPointer<TessalModelConnectionEditor> weak(this);
    const Uuid id = profile_.id;
    connections_->readConnectionKey(id, [weak, id](std::exception_ptr failure, std::string key) {
        // The ID test covers an editor that was opened on another connection while the read ran.
        if (!weak || weak->closed_ || weak->profile_.id != id || weak->keyEdited_) return;
        if (failure) {
            weak->error_ = TessalShownText::sentenceOf(failure);
            emit weak->changed();
            return;
        }
        // `apiKey_` starts empty, so an empty stored key ends here and causes no change.
        if (key == weak->apiKey_) return;
        // An operation started before the key came used the field as it was.
        if (weak->busy_) weak->cancelTask();
        weak->apiKey_ = std::move(key);
        // Set before the signals: a view that writes the loaded text back then meets an equal key
        // in `setApiKey`, which returns without marking it as edited.
        weak->fingerprint_ = weak->endpointFingerprint();
        emit weak->apiKeyLoaded(qt(weak->apiKey_));
        emit weak->changed();
    });
}

// --- the gate, the fingerprint, the snapshot ---

TessalModelConnectionEditor::Blocker TessalModelConnectionEditor::blocker() const {
    // The first reason that applies is the one reported: with a transfer running and no key typed,
    // the answer is `transfer`, not `missingKey`.
    if (busy_) return Blocker::busy;
    if (!live() || !manager_->canManageModelSelection()) return Blocker::modelSelection;
    if (downloads_->hasActiveTransfer()) return Blocker::transfer;
    if (selection_->connectionOperationInProgress()) return Blocker::connectionOperation;
    // Only these two kinds of connection insist on a key; for others it may stay empty.
    const bool needsKey = profile_.kind == ModelProviderKind::anthropic || TessalDeepSeekRoute::matches(profile_);
    if (needsKey && isBlank(apiKey_)) return Blocker::missingKey;
    return Blocker::none;
}

std::string TessalModelConnectionEditor::endpointFingerprint() const {
    // The zero bytes keep neighbouring fields apart, so "ab" followed by "c" does not join to the
    // same text as "a" followed by "bc". The fields go in untrimmed, so even an added space counts
    // as a change.
    std::string joined(toRaw(profile_.kind));
    joined += '\0';
    joined += profile_.endpoint;
    joined += '\0';
    joined += apiKey_;
    return crypto::sha256Hex(joined);
}

std::optional<LocalModel> TessalModelConnectionEditor::discoveredRecord() const {
    // Matches the name exactly as typed. A name entered by hand that the server did not list has
    // no record.
    for (const auto& model : discovered_)
        if (model.name == profile_.selectedModel) return model;
    return std::nullopt;
}

TessalModelThinkingSupport TessalModelConnectionEditor::thinkingSupport() const {
    // Without the collaborators nothing can be claimed about the model, which the callers treat as
    // "keep the choice".
    if (!live()) return TessalModelThinkingSupport::unverified();
    return featureChecks_->modelThinkingSupport(profile_, discoveredRecord());
}

ModelConnectionProfile TessalModelConnectionEditor::snapshot() const {
    // Works on a copy, so trimming and the substitute name never show up in the fields while the
    // user types.
    ModelConnectionProfile copy = profile_;
    copy.name = text::trimmed(copy.name);
    if (copy.name.empty()) copy.name = TessalAppText::string("appSettingsNewConnection", "New connection");
    copy.endpoint = text::trimmed(copy.endpoint);
    copy.selectedModel = text::trimmed(copy.selectedModel);
    // The draft becomes settings only here, limited by what the model supports; the last argument
    // is false for `anthropic` alone.
    copy.settings = fields_->draft().settings(thinkingSupport(), copy.kind != ModelProviderKind::anthropic);
    // May throw. `perform` shows the failure to the user, while `featureReport` falls back to a
    // plainer report.
    return validated(copy);
}

TessalModelFeatureReport TessalModelConnectionEditor::featureReport() const {
    const auto record = discoveredRecord();
    if (live()) {
        // A half-typed form often fails validation, but the notice still needs a report, so the
        // failure is swallowed here.
        try {
            return featureChecks_->modelFeatureReport(snapshot(), record);
        } catch (...) {
        }
    }
    // The fallback assesses the raw profile with everything unverified, using a bare record when
    // the server listed none.
    return TessalModelFeaturePolicy::assess({profile_, record.value_or(bareLocalModel(profile_.selectedModel)),
                                             TessalNativeToolVerification::unverified,
                                             TessalModelThinkingSupport::unverified()});
}

// --- operations ---

bool TessalModelConnectionEditor::isCurrent(const Uuid& generation, const std::stop_token& stop) const {
    // Both tests are needed: `begin` and `cancelTask` change the ID, and the token also carries
    // the stop request to the work itself.
    return operationID_ == generation && !stop.stop_requested();
}

// The one way into discovery, test and save. It validates a snapshot, starts a new generation, and
// hands the operation a completion that must be called to clear `busy_`.
void TessalModelConnectionEditor::perform(Operation operation) {
    if (!canOperate()) return;
    ModelConnectionProfile checked;
    try {
        checked = snapshot();
    } catch (...) {
        // The fault may lie in a customised setting, so that section is opened together with the
        // message.
        showsCustomizedSettings_ = true;
        error_ = TessalShownText::sentenceOf(std::current_exception());
        emit changed();
        return;
    }
    // As typed: the clients trim and check it.
    std::string key = apiKey_;
    // Comes after validation, so an invalid form returns above without touching the current
    // generation.
    cancelTask();
    const Uuid generation = Uuid::random();
    operationID_ = generation;
    // A stop source cannot be reset once stop was requested; reusing the old one would start the
    // new operation already stopped.
    stop_ = std::stop_source();
    const std::stop_token stop = stop_.get_token();
    // Set before the operation is called, so a completion that arrives during the call itself can
    // clear it again.
    busy_ = true;
    error_.reset();
    testResult_.reset();
    emit changed();
    QPointer<TessalModelConnectionEditor> weak(this);
    operation(std::move(checked), std::move(key), stop, [weak, generation, stop](std::exception_ptr failure) {
        // A late completion must not clear the `busy_` or the error of a newer operation.
        if (!weak || weak->operationID_ != generation) return;
        // A cancelled operation ends without a word.
        if (failure && !stop.stop_requested() && !isCancellation(failure))
            weak->error_ = TessalShownText::sentenceOf(failure);
        // A success leaves `error_` alone, so an operation can set a message of its own and still
        // finish without a failure.
        weak->busy_ = false;
        emit weak->changed();
    });
}

void TessalModelConnectionEditor::cancelTask() {
    // Renewed even when nothing runs, so completions still on their way are disowned. Views are
    // notified only if `busy_` really changed.
    operationID_ = Uuid::random();
    stop_.request_stop();
    if (!busy_) return;
    busy_ = false;
    emit changed();
}

void TessalModelConnectionEditor::discoverModels() {
    if (!live()) return;
    perform([this](ModelConnectionProfile profile, std::string key, std::stop_token stop, OperationDone done) {
        QPointer<TessalModelConnectionEditor> weak(this);
        // The ID `perform` assigned just before it called this operation.
        const Uuid generation = operationID_;
        connections_->discoverConnectionModels(
            std::move(profile), std::move(key), stop,
            [weak, generation, stop, done](std::exception_ptr failure, std::vector<LocalModel> models) {
                // `done` writes to this same editor, so without it there is nobody left to tell.
                if (!weak) return;
                if (failure) return done(failure);
                // Results for an earlier state of the form are thrown away; reporting them as a
                // cancellation shows no message.
                if (!weak->isCurrent(generation, stop)) return done(cancellation());
                weak->applyDiscovery(std::move(models));
                done(nullptr);
            });
    });
}

void TessalModelConnectionEditor::test() {
    if (!live()) return;
    perform([this](ModelConnectionProfile profile, std::string key, std::stop_token stop, OperationDone done) {
        QPointer<TessalModelConnectionEditor> weak(this);
        const Uuid generation = operationID_;
        connections_->testConnection(
            std::move(profile), std::move(key), stop,
            [weak, generation, stop, done](std::exception_ptr failure, std::optional<TessalShownText> text) {
                if (!weak) return;
                if (failure) return done(failure);
                if (!weak->isCurrent(generation, stop)) return done(cancellation());
                // Stored before `done`, whose `changed` signal then shows the result and the end
                // of the operation together.
                weak->testResult_ = std::move(text);
                done(nullptr);
            });
    });
}

void TessalModelConnectionEditor::save() {
    if (!live()) return;
    perform([this](ModelConnectionProfile profile, std::string key, std::stop_token stop, OperationDone done) {
        QPointer<TessalModelConnectionEditor> weak(this);
        const Uuid generation = operationID_;
        // Copied out before `profile` is moved into the call below.
        const Uuid id = profile.id;
        // Saved: in use already, or made the active connection now.
        auto settle = [weak, generation, stop, done, id] {
            if (!weak) return;
            if (!weak->isCurrent(generation, stop) || !weak->live()) return done(cancellation());
            const auto& selection = *weak->selection_;
            // Activation reports no result to this callback, so success is read from the selection
            // itself.
            if (selection.activeConnectionID() == id) {
                // Comes before the dismissal: if the view closes the editor in response,
                // `cancelTask` renews the ID and a later `done` would be ignored.
                done(nullptr);
                emit weak->dismissRequested();
                return;
            }
            // The save succeeded but the connection is not in use, so the form stays open with the
            // reason, or with a general hint if the selection has none.
            weak->error_ = selection.shownConnectionError().value_or(
                TessalShownText::key("appSettingsConnectionSavedUnavailable",
                                     "The connection was saved. Select it when the server is available."));
            done(nullptr);
        };
        connections_->saveConnection(std::move(profile), std::move(key), stop,
                                     [weak, generation, stop, done, id, settle](std::exception_ptr failure) {
                                         if (!weak) return;
                                         if (failure) return done(failure);
                                         if (!weak->isCurrent(generation, stop) || !weak->live())
                                             return done(cancellation());
                                         // Editing the connection already in use needs no
                                         // activation; `settle` then finishes and dismisses the
                                         // form.
                                         if (weak->selection_->activeConnectionID() == id) return settle();
                                         weak->connections_->activateConnection(id, settle);
                                     });
    });
}

void TessalModelConnectionEditor::applyDiscovery(std::vector<LocalModel> models) {
    // Goes through `edit`, so a model adopted here gets the same follow-up as one the user chose.
    // The endpoint and key do not change, so the running discovery is not cancelled.
    edit([&] {
        discovered_ = std::move(models);
        // A precision picked from the old list may not exist in the new one, so the filter is
        // taken off.
        const std::string previousPrecision = std::exchange(precision_, std::string());
        // Only an empty field takes the first listed model. A name typed by hand stays, even if
        // the server does not list it.
        if (!listsModel(discovered_, profile_.selectedModel) && profile_.selectedModel.empty() && !discovered_.empty())
            profile_.selectedModel = discovered_.front().name;
        if (discovered_.empty())
            error_ = TessalShownText::key("appSettingsNoModelsFromServer",
                                          "The server did not list any models. Enter an exact model ID to test it.");
        // Applies only if a precision had been chosen; a selected model missing from the new list
        // is then replaced.
        if (previousPrecision != precision_ && showsPrecisions()) applyPrecisionRule();
    });
}

// --- reactions ---

void TessalModelConnectionEditor::edit(const std::function<void()>& change) {
    // Every edit is judged by comparing before and after, so one change may alter several fields
    // and each reaction still runs once.
    const ModelProviderKind kindBefore = profile_.kind;
    const std::string modelBefore = profile_.selectedModel;
    change();
    if (armed_) {
        if (profile_.kind != kindBefore && profile_.kind == ModelProviderKind::anthropic) {
            // Runs before the fingerprint is taken, so the filled-in address counts as part of the
            // same change. Fields with text are kept.
            if (isBlank(profile_.endpoint)) profile_.endpoint = TessalClaudeConnectionPreset::endpoint;
            if (isBlank(profile_.selectedModel)) profile_.selectedModel = TessalClaudeConnectionPreset::defaultModel;
        }
        const std::string fingerprint = endpointFingerprint();
        // A changed name or model leaves the fingerprint alone, so such an edit does not cancel a
        // running operation by this route.
        if (fingerprint != fingerprint_) {
            fingerprint_ = fingerprint;
            resetForEndpointChange();
        }
        // Another model may offer other thinking choices, and a test result speaks only for the
        // model it was made with.
        if (profile_.selectedModel != modelBefore) {
            reconcileProviderThinking();
            testResult_.reset();
        }
    }
    synchronizeFields();
    emit changed();
}

// The kind, the address or the key changed: what was learnt from the server no longer holds.
void TessalModelConnectionEditor::resetForEndpointChange() {
    // The running operation was asked of the old endpoint, so its answer is unwanted.
    cancelTask();
    if (live()) featureChecks_->invalidateModelFeatureVerification(profile_.id);
    discovered_.clear();
    precision_.clear();
    error_.reset();
    testResult_.reset();
    // After `discovered_` is cleared, so that support is judged without the old server's record.
    reconcileProviderThinking();
}

void TessalModelConnectionEditor::reconcileProviderThinking() {
    const auto support = thinkingSupport();
    auto draft = fields_->draft();
    if (support.kind() != TessalModelThinkingSupport::Kind::unverified) {
        const auto offered = TessalModelThinkingChoice::available(support);
        // Once support is known, a choice the model does not offer goes back to the default.
        if (std::find(offered.begin(), offered.end(), draft.thinking) == offered.end()) draft.thinking = {};
    }
    // On this route an unverified model does not keep its earlier choice, unlike on the others.
    if (TessalDeepSeekRoute::matches(profile_) && support.kind() == TessalModelThinkingSupport::Kind::unverified)
        draft.thinking = {};
    // Only an actual change of the draft reaches `settingsEdited`.
    fields_->setDraft(std::move(draft));
}

// A settings change made while an operation runs (a reconciled choice, say) neither
// cancels it nor clears its result.
void TessalModelConnectionEditor::settingsEdited() {
    if (!armed_) return;
    if (!busy_) {
        // With `busy_` false this sends no signal; it only renews the generation and stops a
        // source no longer in use.
        cancelTask();
        testResult_.reset();
    }
    emit changed();
}

void TessalModelConnectionEditor::applyPrecisionRule() {
    const auto filtered = filteredModels();
    // A selection that passes the filter is kept. Otherwise the first match takes its place, and
    // with no match the field becomes empty.
    if (listsModel(filtered, profile_.selectedModel)) return;
    profile_.selectedModel = filtered.empty() ? std::string() : filtered.front().name;
}

void TessalModelConnectionEditor::synchronizeFields() {
    fields_->setProfile(profile_);
    fields_->setThinkingSupport(thinkingSupport());
}

void TessalModelConnectionEditor::outsideChanged() {
    // Before the first `begin` and after `close` the fields are left alone, but views still reread
    // the values that depend on the other models.
    if (armed_) synchronizeFields();
    emit changed();
}

void TessalModelConnectionEditor::languageChanged() {
    fields_->languageChanged();
    emit changed();
}

// --- edits ---

void TessalModelConnectionEditor::setName(const QString& name) {
    const std::string value = name.toStdString();
    // Returning on an equal value keeps a view that writes back what it was shown from raising
    // another `changed`.
    if (value == profile_.name) return;
    edit([&] { profile_.name = value; });
}

int TessalModelConnectionEditor::kindIndex() const {
    const auto found = std::find(allModelProviderKinds.begin(), allModelProviderKinds.end(), profile_.kind);
    // The row is the kind's position in `allModelProviderKinds`, the same order `setKindIndex`
    // reads.
    return static_cast<int>(found - allModelProviderKinds.begin());
}

void TessalModelConnectionEditor::setKindIndex(int index) {
    if (index < 0 || index >= static_cast<int>(allModelProviderKinds.size())) return;
    const ModelProviderKind kind = allModelProviderKinds[static_cast<std::size_t>(index)];
    if (kind == profile_.kind) return;
    edit([&] { profile_.kind = kind; });
}

void TessalModelConnectionEditor::setEndpoint(const QString& endpoint) {
    const std::string value = endpoint.toStdString();
    if (value == profile_.endpoint) return;
    // Each keystroke gives a new fingerprint, so typing an address drops the discovered models and
    // the feature verification as it goes.
    edit([&] { profile_.endpoint = value; });
}

void TessalModelConnectionEditor::setSelectedModel(const QString& model) {
    const std::string value = model.toStdString();
    if (value == profile_.selectedModel) return;
    edit([&] { profile_.selectedModel = value; });
}

void TessalModelConnectionEditor::setShowsCustomizedSettings(bool shows) {
    if (shows == showsCustomizedSettings_) return;
    showsCustomizedSettings_ = shows;
    emit changed();
}

void TessalModelConnectionEditor::setApiKey(const QString& key) {
    std::string value = key.toStdString();
    if (value == apiKey_) return;
    // Set before the edit and kept until the next `begin`, so a stored key that arrives later
    // cannot overwrite the typing, even if the field was emptied again.
    keyEdited_ = true;
    edit([&] { apiKey_ = std::move(value); });
}

void TessalModelConnectionEditor::chooseDeepSeekModel(int index) {
    // If the current name is not a known model it is row 0, and choosing that row changes nothing.
    const QStringList options = deepSeekModelOptions();
    if (index < 0 || index >= options.size()) return;
    setSelectedModel(options.at(index));
}

void TessalModelConnectionEditor::choosePrecision(int index) {
    const auto available = precisions();
    // The size itself is a valid row, because row 0 means no filter: with three precisions, row 3
    // is `available[2]`.
    if (index < 0 || index > static_cast<int>(available.size())) return;
    const std::string value = index == 0 ? std::string() : available[static_cast<std::size_t>(index - 1)];
    if (value == precision_) return;
    edit([&] {
        precision_ = value;
        // The rule runs inside the same edit, so a replaced model triggers its follow-up once.
        if (showsPrecisions()) applyPrecisionRule();
    });
}

void TessalModelConnectionEditor::chooseModel(int index) {
    const auto filtered = filteredModels();
    const bool typedFirst = !listsModel(filtered, profile_.selectedModel);
    // An unlisted name takes row 0 in `modelOptions` and cannot be chosen. With two models listed,
    // row 2 is then `filtered[1]`; without that extra row, row 1 is.
    const int offset = typedFirst ? 1 : 0;
    if (index < offset || index >= offset + static_cast<int>(filtered.size())) return;
    setSelectedModel(qt(filtered[static_cast<std::size_t>(index - offset)].name));
}

// --- what the form shows ---

bool TessalModelConnectionEditor::canDiscover() const { return canOperate() && !isBlank(profile_.endpoint); }

// Unlike discovery, which asks for an address, a test needs a model to address.
bool TessalModelConnectionEditor::canTest() const { return canOperate() && !isBlank(profile_.selectedModel); }

bool TessalModelConnectionEditor::canSave() const {
    // A blank name blocks saving, although `snapshot` would supply one for the other operations.
    return canOperate() && !isBlank(profile_.name) && !isBlank(profile_.selectedModel);
}

QString TessalModelConnectionEditor::apiKeyTitle() const {
    // The two named titles belong to the connections for which `blocker` demands a key; the rest
    // are told it is optional.
    if (profile_.kind == ModelProviderKind::anthropic)
        return qt(TessalAppText::string("appSettingsClaudeAPIKey", "Anthropic API key"));
    if (TessalDeepSeekRoute::matches(profile_))
        return qt(TessalAppText::string("appSettingsDeepSeekAPIKey", "DeepSeek API key"));
    return qt(TessalAppText::string("appSettingsOptionalAPIKey", "API key (optional)"));
}

QString TessalModelConnectionEditor::apiKeyPrivacy() const {
    if (profile_.kind == ModelProviderKind::anthropic)
        return qt(TessalAppText::string("appSettingsClaudePrivacy",
                                        "The server above receives messages and project excerpts sent through this "
                                        "connection. Your key is stored in the keyring."));
    if (TessalDeepSeekRoute::matches(profile_))
        return qt(TessalAppText::string("appSettingsDeepSeekPrivacy",
                                        "Your prompts and selected project context are sent to DeepSeek. Your API "
                                        "key is stored in the keyring."));
    return qt(TessalAppText::string("appSettingsServerPrivacy",
                                    "The selected server receives messages and project excerpts. A local server may "
                                    "forward them to a hosted model. Keys are stored in the keyring."));
}

QString TessalModelConnectionEditor::endpointPlaceholder() const {
    switch (profile_.kind) {
        case ModelProviderKind::ollama:
            return QStringLiteral("http://127.0.0.1:11434");
        case ModelProviderKind::openAICompatible:
            return QStringLiteral("https://api.example.com/v1");
        case ModelProviderKind::anthropic:
            return QString::fromLatin1(TessalClaudeConnectionPreset::endpoint);
    }
    return {};
}

bool TessalModelConnectionEditor::showsDeepSeekModels() const {
    // The built-in list serves only until the server has listed its own models.
    return TessalDeepSeekRoute::matches(profile_) && discovered_.empty();
}

QStringList TessalModelConnectionEditor::deepSeekModelOptions() const {
    QStringList options;
    const auto& models = TessalDeepSeekRoute::models;
    // An unknown name is put first so that the list can still show what is selected.
    if (std::find(models.begin(), models.end(), profile_.selectedModel) == models.end())
        options.append(qt(profile_.selectedModel));
    for (const auto model : models)
        options.append(QString::fromUtf8(model.data(), static_cast<qsizetype>(model.size())));
    return options;
}

int TessalModelConnectionEditor::deepSeekModelIndex() const {
    // `indexOf` gives -1 for a text it does not find; row 0 is shown then.
    return std::max(0, static_cast<int>(deepSeekModelOptions().indexOf(qt(profile_.selectedModel))));
}

std::vector<std::string> TessalModelConnectionEditor::precisions() const {
    return TessalModelPrecisionChoice::available(discovered_);
}

std::vector<LocalModel> TessalModelConnectionEditor::filteredModels() const {
    return TessalModelPrecisionChoice::narrowed(discovered_, precision_);
}

QStringList TessalModelConnectionEditor::precisionOptions() const {
    // This first row shifts every precision by one, which `choosePrecision` takes off again.
    QStringList options{qt(TessalAppText::string("appSettingsAllAvailable", "All available"))};
    for (const auto& precision : precisions()) options.append(qt(TessalModelPrecisionLabel::text(precision)));
    return options;
}

int TessalModelConnectionEditor::precisionIndex() const {
    return TessalModelPrecisionChoice::row(precisions(), precision_);
}

QStringList TessalModelConnectionEditor::modelOptions() const {
    const auto filtered = filteredModels();
    QStringList options;
    // The extra first row shows a typed name, or a prompt while nothing is selected. `chooseModel`
    // must apply the same test to count the rows alike.
    if (!listsModel(filtered, profile_.selectedModel))
        options.append(profile_.selectedModel.empty()
                           ? qt(TessalAppText::string("appSettingsChooseModel", "Choose a model"))
                           : qt(profile_.selectedModel));
    for (const auto& model : filtered) options.append(qt(model.name));
    return options;
}

int TessalModelConnectionEditor::modelIndex() const {
    const auto filtered = filteredModels();
    for (std::size_t index = 0; index < filtered.size(); ++index)
        if (filtered[index].name == profile_.selectedModel) return static_cast<int>(index);
    return 0;
}

std::string TessalModelConnectionEditor::modelDetails(const LocalModel& model) {
    std::vector<std::string> parts;
    if (model.parameterSize) parts.push_back(*model.parameterSize);
    if (model.quantization) parts.push_back(*model.quantization);
    // A size of zero is treated as not published and left out.
    if (model.size > 0)
        parts.push_back(TessalAppText::bundle().format(
            "appSettingsWeightSize", "%@ weights",
            {locale::formatByteCount(model.size, locale::ByteCountStyle::file, interfaceLanguage())}));
    // Missing capabilities and a list without "tools" look the same here: nothing is claimed.
    if (model.capabilities &&
        std::find(model.capabilities->begin(), model.capabilities->end(), "tools") != model.capabilities->end())
        parts.push_back(TessalAppText::string("appSettingsAgentToolsAdvertised", "Agent tools advertised"));
    if (parts.empty())
        return TessalAppText::string("appSettingsMissingServerDetails",
                                     "Server does not publish model size or precision.");
    std::string line;
    // The separator goes before every part but the first, so "7B" and "Q4" become "7B · Q4".
    for (const auto& part : parts) line += (line.empty() ? "" : " · ") + part;
    return line;
}

QString TessalModelConnectionEditor::modelDetails() const {
    const auto record = discoveredRecord();
    // Empty for a model the server did not list, which differs from the sentence for a listed
    // model without details.
    return record ? qt(modelDetails(*record)) : QString();
}

QVariantMap TessalModelConnectionEditor::featureNotice() const {
    // Computed anew on each call, so it follows the fields even while they do not pass validation.
    return TessalModelManagerModel::featureNoticeOf(featureReport());
}

}  // namespace tessal
