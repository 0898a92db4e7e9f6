/*
 * Works out which features the selected model offers, and probes the provider where no recorded
 * answer exists. Reports combine recorded checks with the feature policy; a check counts for the
 * connection, model name and connection revision it was made for, so a new revision makes older
 * answers stop matching. Probes block, so they run on detached workers and post each result to the
 * main thread, where it is recorded if the selection or revision it was made for still holds.
 * Connections being tested or saved take a separate path that also reports the verdict to its
 * caller, and scheduled tasks are judged by the policy alone.
 */
#include "TessalApp/Models/TessalModelFeatureChecks.h"

#include <QPointer>
#include <algorithm>

#include "ModelDomain/Planning/AgentModelRouter.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Models/TessalModelsHost.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/Schedules/TessalScheduledTask.h"
#include "TessalModelData/Catalog/TessalDeepSeekRoute.h"
#include "TessalModelData/Catalog/TessalModelFeaturePolicy.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"

namespace tessal {
namespace {

// The tool probe; blocks, so it runs on the verification's worker. Throws
// CancellationError only.
TessalNativeToolVerification checkModelTools(ModelProvider& provider, const TessalModelFeatureSelection& selection) {
    // Assessed as if nothing had been checked, which shows what the policy already rules out for
    // this connection and model name.
    const auto report = TessalModelFeaturePolicy::assess({selection.connection, bareLocalModel(selection.modelName),
                                                          TessalNativeToolVerification::unverified,
                                                          TessalModelThinkingSupport::unverified()});
    // Already ruled out, so the provider is not asked.
    if (report[TessalModelFeature::agent].status == TessalModelFeatureStatus::unavailable)
        return TessalNativeToolVerification::unsupported;
    try {
        // The returned value is not used: that the call does not throw is the proof.
        provider.developmentModel(selection.modelName, false, AgentEffort::quick);
        return TessalNativeToolVerification::verified;
    } catch (const CancellationError&) {
        throw;
    } catch (const ModelProviderError& error) {
        // Only this kind is a definite no. Other provider errors and unknown exceptions fall
        // through to `failed`, which says the check itself did not succeed.
        if (error.kind() == ModelProviderError::Kind::unsupportedTools)
            return TessalNativeToolVerification::unsupported;
    } catch (...) {
    }
    // A cancelled request may surface as some other error. Checking the token here turns it into a
    // cancellation, so it is not taken for a failed check.
    task::checkCancellation();
    return TessalNativeToolVerification::failed;
}

}  // namespace

TessalModelFeatureChecks::TessalModelFeatureChecks(TessalModelsHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      host_(host),
      selection_(collaborators.selection),
      features_(collaborators.features),
      composer_(collaborators.composer),
      quit_(collaborators.quit),
      run_(std::move(collaborators.run)),
      executor_(std::move(collaborators.executor)) {}

// Finds the model the reports are about: the router's choice under automatic selection, else the
// listed model with the selected name, else a bare model with just that name. The name can be
// empty.
LocalModel TessalModelFeatureChecks::featureSelectionModel() const {
    const auto& selection = *selection_;
    if (selection.isBuiltinConnection() && selection.automaticModelSelection()) {
        // The router gets a concrete effort, so the automatic setting counts as balanced.
        const AgentEffort effort =
            composer_->effort() == AgentEffort::automatic ? AgentEffort::balanced : composer_->effort();
        try {
            // If the router throws, the search by name below takes over.
            return AgentModelRouter::selectCodingModel(selection.models(), selection.selectedModel(), true, effort);
        } catch (const std::exception&) {
        }
    }
    const auto profile = selection.activeConnectionProfile();
    // Other kinds of connection need the identical name. Ollama, or no profile at all, uses the
    // looser comparison for installed names.
    const bool exact = profile && profile->kind != ModelProviderKind::ollama;
    for (const auto& model : selection.models())
        if (exact ? model.name == selection.selectedModel()
                  : ModelCatalog::sameInstalledName(model.name, selection.selectedModel()))
            return model;
    return bareLocalModel(selection.selectedModel());
}

TessalModelThinkingSupport TessalModelFeatureChecks::thinkingSupport(
    const std::optional<ModelConnectionProfile>& connection, const std::string& modelName) const {
    // Tested before the general rule below, which would answer unsupported for such a route if its
    // kind is not Ollama.
    if (connection && TessalDeepSeekRoute::matches(*connection)) return TessalDeepSeekRoute::thinkingSupport(modelName);
    if (connection && connection->kind != ModelProviderKind::ollama) return TessalModelThinkingSupport::unsupported();
    const auto& checks = features_->thinkingChecks();
    const Uuid& revision = selection_->connectionRevision();
    // Walks backwards so that the newest matching check wins.
    for (auto check = checks.rbegin(); check != checks.rend(); ++check) {
        const auto& other = check->selection.connection;
        // Two absent connections count as the same. Present ones are compared by id, endpoint and
        // kind only, so a change in another profile field does not discard the answer.
        const bool sameConnection =
            connection.has_value() == other.has_value() &&
            (!connection || (connection->id == other->id && connection->endpoint == other->endpoint &&
                             connection->kind == other->kind));
        if (check->selection.revision == revision && check->selection.modelName == modelName && sameConnection)
            return check->support;
    }
    return TessalModelThinkingSupport::unverified();
}

// Merges the recorded checks for one connection and model into a report. Without a matching tool
// check the policy is given `unverified`. Tool checks are matched by the whole selection, which is
// stricter on the connection than `thinkingSupport`.
TessalModelFeatureReport TessalModelFeatureChecks::featureReport(
    const std::optional<ModelConnectionProfile>& connection, const LocalModel& model) const {
    const TessalModelFeatureSelection selection{connection, model.name, selection_->connectionRevision()};
    auto tool = TessalNativeToolVerification::unverified;
    const auto& checks = features_->toolChecks();
    for (auto check = checks.rbegin(); check != checks.rend(); ++check)
        if (check->selection == selection) {
            tool = check->result;
            break;
        }
    return TessalModelFeaturePolicy::assess({connection, model, tool, thinkingSupport(connection, model.name)});
}

TessalModelFeatureReport TessalModelFeatureChecks::selectedFeatureReport() const {
    return featureReport(selection_->activeConnectionProfile(), featureSelectionModel());
}

bool TessalModelFeatureChecks::isComposerModeAvailable(ComposerMode mode) const {
    if (mode == ComposerMode::chat) return true;
    // Without a project folder, plan mode does not depend on what the model can do.
    if (mode == ComposerMode::plan && !host_.hasProjectFolder()) return true;
    const auto report = selectedFeatureReport();
    const auto feature = mode == ComposerMode::agent ? TessalModelFeature::agent : TessalModelFeature::plan;
    // An unverified feature still counts as available; only a definite `unavailable` closes the
    // mode.
    return report[feature].status != TessalModelFeatureStatus::unavailable;
}

std::optional<std::string> TessalModelFeatureChecks::composerModeAvailabilityDescription(ComposerMode mode) const {
    if (isComposerModeAvailable(mode)) return std::nullopt;
    const auto report = selectedFeatureReport();
    // Must choose the feature the same way as `isComposerModeAvailable`, or the reason shown would
    // belong to another feature.
    const auto feature = mode == ComposerMode::agent ? TessalModelFeature::agent : TessalModelFeature::plan;
    return TessalModelFeaturePresentation::reason(report[feature].reason);
}

// Under automatic selection the name comes from the router, so a change of the composer's effort
// can change this value and outdate a running check.
TessalModelFeatureSelection TessalModelFeatureChecks::currentFeatureSelection() const {
    return {selection_->activeConnectionProfile(), featureSelectionModel().name, selection_->connectionRevision()};
}

void TessalModelFeatureChecks::invalidateModelFeatureVerification(const Uuid& connectionID) {
    features_->removeChecks(connectionID);
    // A running verification belongs to the active connection, so changes to another connection
    // leave it alone.
    if (selection_->activeConnectionID() == connectionID) features_->cancelVerification();
}

void TessalModelFeatureChecks::requestModelFeatureVerification() {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Comes before the early returns, so a check for the previous selection ends even if no new
    // one can start.
    features_->cancelVerification();
    const auto& selection = *selection_;
    if (quit_->isQuitting() || !selection.isConnected() || run_->isGenerating() ||
        selection.connectionOperationInProgress())
        return;
    const auto provider = selection.activeProvider();
    if (!provider) return;
    const LocalModel model = featureSelectionModel();
    const TessalModelFeatureSelection wanted{selection.activeConnectionProfile(), model.name,
                                             selection.connectionRevision()};
    if (model.name.empty()) return;
    // Looks for a record of exactly this selection, whatever its result was.
    auto fullyMatched = [&wanted](const auto& checks) {
        return std::any_of(checks.begin(), checks.end(), [&](const auto& check) { return check.selection == wanted; });
    };
    // Both conditions are needed: a check can be on record while the report still says unverified,
    // and without the second test each request would probe again.
    const bool checkTools = featureReport(wanted.connection, model)[TessalModelFeature::agent].status ==
                                TessalModelFeatureStatus::unverified &&
                            !fullyMatched(features_->toolChecks());
    // Null for a provider that does not offer this interface; the thinking probe is then left out.
    const auto thinking = std::dynamic_pointer_cast<TessalModelThinkingControlProviding>(provider);
    const bool checkThinking = thinking && !fullyMatched(features_->thinkingChecks());
    if (!checkTools && !checkThinking) return;

    QPointer<TessalModelFeatureChecks> weak(this);
    auto executor = executor_;
    // The closures hold copies, including the shared provider, so the worker does not depend on
    // this object staying alive.
    features_->startVerification([=](TessalRunHandle handle, std::function<void()> finished) {
        // A slice records only while the check still belongs to what is selected now; once
        // the selection has moved on, later slices record nothing either.
        auto ended = std::make_shared<bool>(false);
        // Called from posted closures only, since it reads main-thread state. `ended` is shared by
        // its copies: if the selection moves from A to B and back to A, a slice that ran during B
        // has set it, and later slices for A are dropped.
        auto mayRecord = [weak, wanted, handle, ended]() {
            if (!weak || *ended || handle.isCancelled()) return false;
            if (weak->currentFeatureSelection() != wanted) {
                *ended = true;
                return false;
            }
            return weak->selection_->connectionRevision() == wanted.revision && !weak->quit_->isQuitting();
        };
        startDetachedWork(handle.token(), [=] {
            std::exception_ptr failure;
            try {
                if (checkTools) {
                    const auto result = checkModelTools(*provider, wanted);
                    task::checkCancellation();
                    // Posted before the thinking probe begins, so the tool result shows without
                    // waiting for the second answer.
                    executor->post([weak, wanted, result, mayRecord] {
                        if (mayRecord()) weak->features_->record(result, wanted);
                    });
                }
                if (checkThinking) {
                    const auto support = thinking->thinkingControlSupport(model);
                    task::checkCancellation();
                    executor->post([weak, wanted, support, mayRecord] {
                        if (mayRecord()) weak->features_->record(support, wanted);
                    });
                }
            } catch (...) {
                failure = std::current_exception();
            }
            executor->post([weak, wanted, failure, checkTools, checkThinking, mayRecord, finished] {
                // A cancellation records nothing, so the selection can be probed again later.
                if (failure && !isCancellation(failure) && mayRecord()) {
                    const auto& tools = weak->features_->toolChecks();
                    // If the tool result is already on record, the failure came from the thinking
                    // probe and must not overwrite it. This relies on the earlier post having run
                    // first.
                    const bool toolRecorded = std::any_of(tools.begin(), tools.end(),
                                                          [&](const auto& check) { return check.selection == wanted; });
                    if (checkTools && !toolRecorded)
                        weak->features_->record(TessalNativeToolVerification::failed, wanted);
                    // Recorded although it says nothing new: the entry makes `fullyMatched` true,
                    // so the next request does not repeat the failing probe.
                    if (checkThinking) weak->features_->record(TessalModelThinkingSupport::unverified(), wanted);
                }
                // Reached after success, failure and cancellation alike, whether or not anything
                // was recorded.
                finished();
            });
        });
    });
}

// --- connections being tested, saved or edited, and scheduled tasks ---

void TessalModelFeatureChecks::verifyConnectionFeatures(
    std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection, std::stop_token stop,
    std::function<void(std::optional<TessalNativeToolVerification>)> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    QPointer<TessalModelFeatureChecks> weak(this);
    auto executor = executor_;
    // Records only while the selection's revision is current and the application runs.
    auto mayRecord = [weak, selection] {
        // Does not compare with the current selection, because the connection being tested need
        // not be the active one.
        return weak && weak->selection_->connectionRevision() == selection.revision && !weak->quit_->isQuitting();
    };
    startDetachedWork(stop, [=] {
        // Stays empty when the check was cancelled, and `done` then receives no verdict.
        std::optional<TessalNativeToolVerification> result;
        try {
            result = checkModelTools(*provider, selection);
        } catch (...) {
        }
        // Queued ahead of `done`, and recorded even if the thinking check is cancelled afterwards.
        if (result)
            executor->post([weak, selection, result, mayRecord] {
                if (mayRecord()) weak->features_->record(*result, selection);
            });
        if (result && !task::isCancelled())
            if (const auto thinking = std::dynamic_pointer_cast<TessalModelThinkingControlProviding>(provider)) {
                std::optional<TessalModelThinkingSupport> support;
                try {
                    // Only the model name is known here, so the provider is asked about a bare
                    // model.
                    support = thinking->thinkingControlSupport(bareLocalModel(selection.modelName));
                } catch (const CancellationError&) {
                } catch (...) {
                    // A failed thinking check is recorded as unknown, never passed on.
                    if (!task::isCancelled()) support = TessalModelThinkingSupport::unverified();
                }
                // An answer that arrived despite a cancel is dropped. The empty value then also
                // clears `result` below, so the caller does not take a half-finished check for a
                // verdict.
                if (task::isCancelled()) support.reset();
                if (support)
                    executor->post([weak, selection, support, mayRecord] {
                        if (mayRecord()) weak->features_->record(*support, selection);
                    });
                else
                    result.reset();
            }
        if (task::isCancelled()) result.reset();
        // Does not look at `weak`: the caller gets its answer even if this object is gone by then.
        executor->post([result, done] { done(result); });
    });
}

// Carries the newest results of a tested selection over to the connection as it is kept, so it
// need not be probed again under the current revision.
void TessalModelFeatureChecks::retainConnectionFeatureVerification(
    const TessalModelFeatureSelection& source, const std::optional<ModelConnectionProfile>& profile) {
    // Without a profile the tested connection itself is the target; if that is missing too, there
    // is nothing to attach results to.
    const auto target = profile ? profile : source.connection;
    if (!target || quit_->isQuitting()) return;
    const ModelConnectionProfile checked = validatedOrAsIs(*target);
    const TessalModelFeatureSelection next{checked, checked.selectedModel, selection_->connectionRevision()};
    const auto& tools = features_->toolChecks();
    const auto tool =
        std::find_if(tools.rbegin(), tools.rend(), [&](const auto& check) { return check.selection == source; });
    const auto& thinking = features_->thinkingChecks();
    const auto think =
        std::find_if(thinking.rbegin(), thinking.rend(), [&](const auto& check) { return check.selection == source; });
    // Copied before recording: recording may grow the lists.
    const auto toolResult = tool != tools.rend() ? std::optional(tool->result) : std::nullopt;
    const auto support = think != thinking.rend() ? std::optional(think->support) : std::nullopt;
    // Each result is carried over on its own; one that was not found adds no record.
    if (toolResult) features_->record(*toolResult, next);
    if (support) features_->record(*support, next);
}

// The profile goes through the same validation as in `retainConnectionFeatureVerification`, so its
// lookup matches the checks recorded there. A discovered model is passed whole, otherwise the
// policy sees only a name.
TessalModelFeatureReport TessalModelFeatureChecks::modelFeatureReport(
    const ModelConnectionProfile& profile, const std::optional<LocalModel>& discoveredModel) const {
    const auto connection = validatedOrAsIs(profile);
    return featureReport(connection, discoveredModel ? *discoveredModel : bareLocalModel(connection.selectedModel));
}

TessalModelThinkingSupport TessalModelFeatureChecks::modelThinkingSupport(
    const ModelConnectionProfile& profile, const std::optional<LocalModel>& discoveredModel) const {
    const auto connection = validatedOrAsIs(profile);
    return thinkingSupport(connection, discoveredModel ? discoveredModel->name : connection.selectedModel);
}

// Recorded checks are not consulted: both are passed as unverified, so the answer rests on the
// policy, the connection and the name.
TessalModelFeatureReport TessalModelFeatureChecks::scheduledModelFeatureReport(
    const TessalScheduledModelSelection& selection) const {
    // Stays empty both when no connection is named and when the named one is not among the
    // profiles.
    std::optional<ModelConnectionProfile> connection;
    if (selection.connectionID)
        for (const auto& profile : selection_->connectionProfiles())
            if (profile.id == *selection.connectionID) connection = profile;
    // Automatic selection blanks the name only without a connection. With automatic on and a
    // connection id set, the stored model name is still used.
    const std::string name = selection.automaticallySelect && !selection.connectionID ? std::string() : selection.model;
    return TessalModelFeaturePolicy::assess({connection, bareLocalModel(name), TessalNativeToolVerification::unverified,
                                             TessalModelThinkingSupport::unverified()});
}

}  // namespace tessal
