/*
 * Carries out the operations on model connections as chains of callbacks that alternate between
 * the main thread and workers. An operation passes the busy guard, raises the selection's
 * in-progress flag, sends network or key work to a worker and continues in a slice posted back to
 * the main executor. The selection model holds the shared state: the profile list, the active id,
 * the flag and the texts shown. A change is written to storage before it is published there, and
 * the engine or provider is switched only after that. Workers carry shared pointers to what they
 * use and a weak pointer to this model, which is tested after the return to the main thread.
 */
#include "TessalApp/Models/TessalModelConnectionsModel.h"

#include <QPointer>
#include <QQmlEngine>
#include <algorithm>
#include <tuple>
#include <utility>

#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Providers/ModelCatalog.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Balances/TessalBalancesModel.h"
#include "TessalApp/Balances/TessalLocalAuthenticationModel.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"
#include "TessalApp/Models/TessalKeyWorker.h"
#include "TessalApp/Models/TessalModelConnectionEditor.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeaturePresentation.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Models/TessalModelsHost.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"
#include "TessalModelData/Connections/ModelEndpoint.h"

namespace tessal {

namespace {

// Returns the error instead of throwing it, because most operations here hand errors to a
// callback. The sentence is looked up now, so it stays in the language of this moment.
std::exception_ptr connectionSentenceError(std::string_view key, std::string_view fallback) {
    return std::make_exception_ptr(ModelProviderError::invalidSettings(TessalAppText::string(key, fallback)));
}

std::exception_ptr connectionBusyError() {
    return connectionSentenceError("statusConnectionChangeBusy",
                                   "Finish or stop the current task or download before changing model connections.");
}

std::exception_ptr connectionRecoveryError() {
    return connectionSentenceError(
        "statusConnectionStorageRecovery",
        "The saved model connections need recovery before changes can be saved. The original "
        "file has been preserved.");
}

// A type of its own, so that a caller can tell a stopped operation from a failed one.
std::exception_ptr connectionCancellation() { return std::make_exception_ptr(CancellationError()); }

// The first error followed by the sentence about the undo that failed too.
std::exception_ptr withFailedUndo(const std::exception_ptr& first, std::string_view key, std::string_view fallback,
                                  const std::exception_ptr& undo) {
    // With a first error "Disk full." and an undo error "Keyring locked.", the fallback wording
    // gives "Disk full. The previous API key could not be restored: Keyring locked."
    const std::string undoText = TessalAppText::bundle().format(key, fallback, {errorSentence(undo)});
    return std::make_exception_ptr(ModelProviderError::invalidSettings(errorSentence(first) + " " + undoText));
}

// The one request of a connection test; any reply, also an empty one, is a success.
void verifyModelResponse(ModelProvider& provider, const std::string& model) {
    const std::vector<ChatMessage> messages{ChatMessage::make(TessalChatMessageRole::user, "Reply with OK.")};
    provider.chat(model, messages, std::string("This is a connection test. Give a very short text reply."),
                  [](std::string_view) {});
    // A provider may return normally although a stop was requested meanwhile; this keeps such a
    // return from counting as a success.
    task::checkCancellation();
}

// A connection about to answer a request: its checked profile, whose model id is valid,
// and its provider. Throws the first problem.
std::pair<ModelConnectionProfile, std::shared_ptr<ModelProvider>> checkedConnection(
    const TessalModelProviderBuilders& providers, const ModelConnectionProfile& profile, const std::string& apiKey) {
    ModelConnectionProfile checked = validated(profile);
    ModelEndpoint::validateModelID(checked.selectedModel);
    // The provider has to be built before `checked` is moved into the result; after the move it
    // would be configured from an emptied profile.
    auto provider = providers.configured(checked, apiKey);
    return {std::move(checked), std::move(provider)};
}

}  // namespace

TessalModelConnectionsModel::TessalModelConnectionsModel(TessalModelsHost& host, Collaborators collaborators,
                                                         QObject* parent)
    : QObject(parent),
      host_(host),
      selection_(collaborators.selection),
      downloads_(collaborators.downloads),
      features_(collaborators.features),
      featureChecks_(collaborators.featureChecks),
      manager_(collaborators.manager),
      localAuthentication_(collaborators.localAuthentication),
      connectionBalances_(collaborators.balances),
      modelCredentialStore_(std::move(collaborators.credentialStore)),
      keyWorker_(std::move(collaborators.keyWorker)),
      quit_(collaborators.quit),
      statusLines_(collaborators.statusLines),
      executor_(std::move(collaborators.executor)) {}

QObject* TessalModelConnectionsModel::makeBuiltinSettingsSection(QObject* owner) {
    auto* section =
        new TessalBuiltinModelSettingsSection({selection_, features_, featureChecks_, manager_, this}, owner);
    // The QML engine may take over an object that an invokable method returns. Setting C++
    // ownership explicitly leaves its lifetime to `owner`.
    QQmlEngine::setObjectOwnership(section, QQmlEngine::CppOwnership);
    return section;
}

QObject* TessalModelConnectionsModel::makeConnectionEditor(QObject* owner) {
    auto* editor =
        new TessalModelConnectionEditor({selection_, downloads_, features_, featureChecks_, manager_, this}, owner);
    QQmlEngine::setObjectOwnership(editor, QQmlEngine::CppOwnership);
    return editor;
}

bool TessalModelConnectionsModel::connectionsBusy() const {
    return !manager_->canManageModelSelection() || downloads_->hasActiveTransfer();
}

// An absent id together with a null provider stands for the built-in engine. Without a saved model
// the recommended tag is used. The last field carries the automatic selection preference, where
// the activations of saved connections in this file pass false.
TessalModelConnectionActivation TessalModelConnectionsModel::builtinActivation() const {
    const auto& preferences = selection_->preferences();
    return {std::nullopt, nullptr,
            preferences.selectedModel().value_or(std::string(ModelCatalog::recommendedCodingTag)),
            preferences.automaticallySelect()};
}

// Shared ending of a save and of an activation, whether they succeeded or failed. The flag goes
// down before the host is asked to look at the selected model's features.
void TessalModelConnectionsModel::endConnectionOperation() {
    selection_->setConnectionOperationInProgress(false);
    host_.verifySelectedModelFeatures();
}

// Changes what is in use, but neither saves the choice nor touches the in-progress flag. Callers
// write the new state first and end their operation in `done`.
void TessalModelConnectionsModel::switchInferenceConnection(TessalModelConnectionActivation activation,
                                                            std::function<void()> done) {
    // A verification still running belongs to the connection being left, so it is cancelled before
    // the selection changes.
    features_->cancelVerification();
    selection_->activate(std::move(activation));
    statusLines_->setErrorMessage(std::nullopt);
    // Built after `activate`, because the name and the location are read from the selection;
    // earlier they would describe the previous connection.
    statusLines_->setStatus(
        TessalShownText::formatShown("statusUsingConnection", "Using %@ · %@",
                                     {selection_->activeConnectionShownName(), selection_->inferenceLocation()}));
    // `done` travels with whichever step follows, so the caller's operation stays open until the
    // host has finished starting the engine or refreshing the models.
    if (selection_->isBuiltinConnection())
        host_.startEngine(std::move(done));
    else
        host_.refreshInstalledModels(false, std::move(done));
}

void TessalModelConnectionsModel::readConnectionKey(Uuid id,
                                                    std::function<void(std::exception_ptr, std::string)> done) {
    QPointer<TessalModelConnectionsModel> weak(this);
    auto executor = executor_;
    // The job holds the credential store and the executor by shared pointer, so it can finish
    // after this model is gone. It only carries `weak` along and does not look at it on the
    // worker.
    keyWorker_->enqueue([store = modelCredentialStore_, executor, weak, id, done = std::move(done)] {
        std::string key;
        std::exception_ptr failure;
        try {
            key = store->key(id);
        } catch (...) {
            // The exception is kept as a value, since it has to cross to the main thread to reach
            // the caller. The key then stays empty, so `done` must look at the error first.
            failure = std::current_exception();
        }
        executor->post([weak, done, failure, key = std::move(key)] {
            // Once the model is destroyed the answer is dropped and `done` is not called. Code
            // inside `done` can therefore rely on the model being alive.
            if (!weak) return;
            done(failure, key);
        });
    });
}

// --- discover and test ---

void TessalModelConnectionsModel::discoverConnectionModels(
    ModelConnectionProfile profile, std::string apiKey, std::stop_token stop,
    std::function<void(std::exception_ptr, std::vector<LocalModel>)> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // A refusal answers at once, inside the call, and comes before the flag is raised, so it
    // cannot lower a flag that belongs to another operation.
    if (connectionsBusy()) return done(connectionBusyError(), {});
    auto& selection = *selection_;
    selection.setConnectionOperationInProgress(true);
    std::shared_ptr<ModelProvider> provider;
    try {
        // This goes without the separate model id check of `checkedConnection`: the request asks
        // the provider which models it has and names none itself.
        provider = selection.providers().configured(validated(profile), apiKey);
    } catch (...) {
        // No worker has been started yet, so the flag has to be lowered here; otherwise it would
        // stay raised after a profile that fails validation.
        selection.setConnectionOperationInProgress(false);
        return done(std::current_exception(), {});
    }
    QPointer<TessalModelConnectionsModel> weak(this);
    auto executor = executor_;
    startDetachedWork(stop, [weak, executor, provider, stop, done = std::move(done)] {
        std::vector<LocalModel> models;
        std::exception_ptr failure;
        try {
            models = provider->models();
            // Turns a stop that arrived during the request into a failure, even if the provider
            // returned a list.
            task::checkCancellation();
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, stop, failure, models = std::move(models), done]() mutable {
            if (!weak) return;
            // Lowered before the outcome is examined, so that success, failure and cancellation
            // all release the connections.
            weak->selection_->setConnectionOperationInProgress(false);
            // Cancellation is tested before `failure`, because stopping may be the very thing that
            // made the request fail; the caller then gets one consistent answer.
            if (weak->quit_->isQuitting() || stop.stop_requested()) return done(connectionCancellation(), {});
            if (failure) return done(failure, {});
            // Sorted here and not on the worker, so the order follows the interface language at
            // the time of the answer. The lambda is `mutable` so that the list can be sorted in
            // place and moved out.
            sortModelsByName(models, interfaceLanguage());
            done(nullptr, std::move(models));
        });
    });
}

void TessalModelConnectionsModel::testConnection(
    ModelConnectionProfile profile, std::string apiKey, std::stop_token stop,
    std::function<void(std::exception_ptr, std::optional<TessalShownText>)> done) {
    // The test runs in three steps: a short chat request on a worker, the host's feature check
    // started from the main thread, then the sentence for the verdict. A verdict other than
    // verified is still a success, only with a different text.
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (connectionsBusy()) return done(connectionBusyError(), {});
    auto& selection = *selection_;
    selection.setConnectionOperationInProgress(true);
    std::shared_ptr<ModelProvider> provider;
    ModelConnectionProfile checked;
    try {
        std::tie(checked, provider) = checkedConnection(selection.providers(), profile, apiKey);
    } catch (...) {
        selection.setConnectionOperationInProgress(false);
        return done(std::current_exception(), {});
    }
    // Ties the coming check to the profile, the model and the connection revision as they are
    // before any request is sent.
    const TessalModelFeatureSelection features{checked, checked.selectedModel, selection.connectionRevision()};
    QPointer<TessalModelConnectionsModel> weak(this);
    auto executor = executor_;
    // The way out for every outcome once the worker has started. It lowers the flag before it
    // calls `done`, so the caller is told after the operation has ended.
    auto finish = [weak, done](std::exception_ptr failure, std::optional<TessalShownText> text) {
        if (!weak) return;
        weak->selection_->setConnectionOperationInProgress(false);
        done(failure, std::move(text));
    };
    startDetachedWork(stop, [weak, executor, provider, stop, features, checked, finish] {
        std::exception_ptr failure;
        try {
            verifyModelResponse(*provider, checked.selectedModel);
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, provider, stop, features, checked, failure, finish] {
            if (!weak) return;
            if (weak->quit_->isQuitting() || stop.stop_requested()) return finish(connectionCancellation(), {});
            if (failure) return finish(failure, {});
            // Runs only after the chat request succeeded, so an unreachable server or a rejected
            // request is reported as its own error and not as a tool verdict.
            weak->host_.checkConnectionFeatures(
                provider, features, stop,
                [weak, checked, stop, finish](std::optional<TessalNativeToolVerification> verdict) {
                    if (!weak) return;
                    // The check may take a while, so shut-down and stop are tested again. An
                    // absent verdict is treated as a cancellation too.
                    if (!verdict || weak->quit_->isQuitting() || stop.stop_requested())
                        return finish(connectionCancellation(), {});
                    if (*verdict == TessalNativeToolVerification::verified)
                        return finish(nullptr, TessalShownText::key("statusAgentConnectionVerified",
                                                                    "Response received. Native Agent tools are "
                                                                    "supported."));
                    // The verdict alone does not say why; the report on this profile and model
                    // supplies the reason for the agent feature.
                    const auto agent = weak->host_.connectionFeatureReport(
                        checked, bareLocalModel(checked.selectedModel))[TessalModelFeature::agent];
                    // Captures the reason and not its sentence, so both texts are looked up when
                    // the text is produced and follow the language. A reason without a sentence of
                    // its own gives, in the fallback wording, "Chat response received. Agent
                    // check: Tool support will be checked before project work starts."
                    finish(nullptr, TessalShownText::made([why = agent.reason] {
                               const std::string reason = TessalModelFeaturePresentation::reason(why).value_or(
                                   TessalAppText::string("appModelFeaturesCheckTools",
                                                         "Tool support will be checked before project work starts."));
                               return TessalAppText::bundle().format(
                                   "statusChatConnectionVerified", "Chat response received. Agent check: %@", {reason});
                           }));
                });
        });
    });
}

// --- save ---

void TessalModelConnectionsModel::saveConnection(ModelConnectionProfile profile, std::string apiKey,
                                                 std::stop_token stop, ConnectionDone done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (connectionsBusy()) return done(connectionBusyError());
    auto& selection = *selection_;
    // Comes after the busy guard on purpose: a refused save returns without restarting the
    // credential synchronisation, so it must not have cancelled it either.
    localAuthentication_->renewMutationToken(profile.id);
    localAuthentication_->cancelCurrentRequest();
    selection.setConnectionOperationInProgress(true);

    QPointer<TessalModelConnectionsModel> weak(this);
    auto executor = executor_;
    // Every exit from here on: the synchronisation cancelled above runs again, whether
    // the save succeeded or not.
    auto finish = [weak, done](std::exception_ptr failure) {
        if (!weak) return;
        weak->endConnectionOperation();
        weak->host_.synchronizeLocalCredentials();
        done(failure);
    };
    std::shared_ptr<ModelProvider> provider;
    ModelConnectionProfile checked;
    try {
        std::tie(checked, provider) = checkedConnection(selection.providers(), profile, apiKey);
    } catch (...) {
        // Even a profile that fails its checks leaves through `finish`, since the flag is already
        // raised and the credential request already cancelled.
        return finish(std::current_exception());
    }
    const TessalModelFeatureSelection features{checked, checked.selectedModel, selection.connectionRevision()};
    // `weak` is tested first, because the quit state is reached through the model. It is asked
    // again after each wait, as the answer may have changed meanwhile.
    auto live = [weak, stop] { return weak && !weak->quit_->isQuitting() && !stop.stop_requested(); };

    // After the test: the keyring first (old key read, new key written), then the file.
    auto store = [weak, executor, live, finish, provider, features, checked, apiKey] {
        // Needs no test of its own: `store` is called only directly after `live()` has returned
        // true.
        auto& model = *weak;
        // Works on a copy, so the published list stays as it is until the file is written. With A
        // and B saved, an edited B is replaced in its place, while a new C is appended and gives
        // A, B, C.
        auto profiles = model.selection_->connectionProfiles();
        const auto same = std::find_if(profiles.begin(), profiles.end(),
                                       [&](const ModelConnectionProfile& entry) { return entry.id == checked.id; });
        if (same != profiles.end())
            *same = checked;
        else
            profiles.push_back(checked);
        model.keyWorker_->enqueue([store = model.modelCredentialStore_, executor, weak, live, finish, provider,
                                   features, checked, apiKey, profiles] {
            std::string previous;
            std::exception_ptr failure;
            try {
                // The old key must be read before the new one is written; afterwards the undo
                // would have nothing to put back.
                previous = store->key(checked.id);
                store->setKey(apiKey, checked.id);
            } catch (...) {
                failure = std::current_exception();
            }
            executor->post([store, executor, weak, live, finish, provider, features, checked, apiKey, profiles,
                            previous, failure] {
                if (!weak) return;
                // Puts the previous key back on the key worker, then reports `error`.
                auto undo = [store, executor, weak, finish, checked, previous](std::exception_ptr error) {
                    // `weak` is used without a test because `undo` is called only within this
                    // slice, after the check at its start. The restore itself goes to the key
                    // worker like every other key access here.
                    weak->keyWorker_->enqueue([store, executor, weak, finish, checked, previous, error] {
                        std::exception_ptr undoFailure;
                        try {
                            store->setKey(previous, checked.id);
                        } catch (...) {
                            undoFailure = std::current_exception();
                        }
                        executor->post([weak, finish, error, undoFailure] {
                            if (!weak) return;
                            // If the restore worked, the caller sees just the error that caused
                            // it; if not, both are joined into one sentence.
                            finish(undoFailure
                                       ? withFailedUndo(error, "statusConnectionKeyRestoreFailed",
                                                        "The previous API key could not be restored: %@", undoFailure)
                                       : error);
                        });
                    });
                };
                // Reading or writing the key threw, and neither the file nor the published list
                // has been touched, so this ends without an undo.
                if (failure) return finish(failure);
                auto& model = *weak;
                // From here until the file is saved the new key is already stored, so each early
                // exit must go through `undo`. Calling `finish` directly would leave the new key
                // beside the old profile.
                if (!live()) return undo(connectionCancellation());
                auto& selection = *model.selection_;
                if (!selection.modelConnectionsWritable()) return undo(connectionRecoveryError());
                try {
                    // Without a store nothing is written and the change lives in memory only. The
                    // active id is read now, so the file gets the selection's current value.
                    if (selection.store())
                        selection.store()->save(ModelConnectionState{profiles, selection.activeConnectionID(),
                                                                     selection.builtinModelSettings()});
                } catch (...) {
                    return undo(std::current_exception());
                }
                // Published only after the save has returned without throwing, so the list on
                // screen does not run ahead of the file.
                selection.setConnectionProfiles(profiles);
                // Surrounding blanks do not count: "abc " and "abc" are the same key, and the
                // balances are then not told of a change.
                if (text::trimmed(previous) != text::trimmed(apiKey))
                    model.connectionBalances_->credentialChanged(checked.id);
                selection.setConnectionError(std::nullopt);
                selection.setConnectionStatus(
                    TessalShownText::format("statusConnectionSaved", "Saved %@.", {checked.name}));
                // A connection that is not in use needs no switch. The active one goes through it
                // although its id is unchanged, because `provider` was built from the edited
                // profile and key.
                if (selection.activeConnectionID() != checked.id) return finish(nullptr);
                model.switchInferenceConnection({checked.id, provider, checked.selectedModel, false},
                                                [weak, features, finish] {
                                                    // The features go to the host before `finish`,
                                                    // because that ends the operation and asks for a
                                                    // verification; the result from this save should be
                                                    // handed over by then.
                                                    if (weak) weak->host_.carryConnectionFeatures(features);
                                                    finish(nullptr);
                                                });
            });
        });
    };

    startDetachedWork(stop, [weak, executor, provider, stop, features, checked, live, finish, store] {
        std::exception_ptr failure;
        try {
            verifyModelResponse(*provider, checked.selectedModel);
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, provider, stop, features, live, failure, finish, store] {
            if (!weak) return;
            if (!live()) return finish(connectionCancellation());
            if (failure) return finish(failure);
            // A connection is saved only after its model has answered; the tool verdict
            // itself is not needed here.
            weak->host_.checkConnectionFeatures(
                provider, features, stop, [live, finish, store](std::optional<TessalNativeToolVerification> verdict) {
                    // Only a missing verdict ends the save, as a cancellation. A model that
                    // answered but did not verify its tools is still saved.
                    if (!verdict || !live()) return finish(connectionCancellation());
                    store();
                });
        });
    });
}

// --- activate ---

void TessalModelConnectionsModel::activateConnection(std::optional<Uuid> id, std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *selection_;
    if (connectionsBusy()) {
        // This operation's callback carries no error, so a refusal is shown through the selection
        // and `done` only says that it is over.
        selection.setConnectionError(TessalShownText::sentenceOf(connectionBusyError()));
        return done();
    }
    selection.setConnectionOperationInProgress(true);
    QPointer<TessalModelConnectionsModel> weak(this);
    auto fail = [weak, done](std::exception_ptr error) {
        // `done` is called even when the model is gone, so that a caller waiting for the end is
        // released.
        if (!weak) return done();
        weak->selection_->setConnectionError(TessalShownText::sentenceOf(error));
        weak->endConnectionOperation();
        done();
    };
    // Saves the new active id, then switches.
    auto commit = [weak, done, fail, id](TessalModelConnectionActivation activation) {
        // Runs directly for the built-in engine, but from a later slice after a key read, hence
        // the fresh tests of the model and the quit state.
        if (!weak) return done();
        auto& model = *weak;
        auto& selection = *model.selection_;
        // During shut-down nothing is saved or switched. The flag is lowered directly, since
        // `endConnectionOperation` would also ask for a feature verification.
        if (model.quit_->isQuitting()) {
            selection.setConnectionOperationInProgress(false);
            return done();
        }
        if (!selection.modelConnectionsWritable()) return fail(connectionRecoveryError());
        // Saved before the switch: if writing fails, the connection in use has not changed and
        // still matches the selection.
        try {
            if (selection.store())
                selection.store()->save(
                    ModelConnectionState{selection.connectionProfiles(), id, selection.builtinModelSettings()});
        } catch (...) {
            return fail(std::current_exception());
        }
        model.switchInferenceConnection(std::move(activation), [weak, done] {
            // The operation stays open until the host reports back from the engine start or the
            // model refresh.
            if (weak) weak->endConnectionOperation();
            done();
        });
    };
    // The built-in engine needs neither a key nor a configured provider, so it goes straight to
    // saving and switching.
    if (!id) return commit(builtinActivation());
    const auto& profiles = selection.connectionProfiles();
    const auto found = std::find_if(profiles.begin(), profiles.end(),
                                    [&](const ModelConnectionProfile& profile) { return profile.id == *id; });
    if (found == profiles.end())
        return fail(
            connectionSentenceError("statusConnectionUnavailable", "This model connection is no longer available."));
    // A copy, because `found` points into the selection's list, which may be replaced before the
    // key arrives.
    const ModelConnectionProfile profile = *found;
    readConnectionKey(profile.id, [weak, profile, commit, fail](std::exception_ptr failure, std::string key) {
        if (failure) return fail(failure);
        std::shared_ptr<ModelProvider> provider;
        try {
            // `weak` needs no test here: `readConnectionKey` calls back only while the model
            // exists.
            provider = weak->selection_->providers().configured(profile, key);
        } catch (...) {
            return fail(std::current_exception());
        }
        commit({profile.id, std::move(provider), profile.selectedModel, false});
    });
}

// --- delete ---

void TessalModelConnectionsModel::deleteConnection(Uuid id, std::function<void()> done) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    auto& selection = *selection_;
    if (connectionsBusy()) {
        selection.setConnectionError(TessalShownText::sentenceOf(connectionBusyError()));
        return done();
    }
    localAuthentication_->renewMutationToken(id);
    localAuthentication_->cancelCurrentRequest();
    selection.setConnectionOperationInProgress(true);
    QPointer<TessalModelConnectionsModel> weak(this);
    // An empty optional means success, so the connection error is set only by a real failure.
    auto finish = [weak, done](std::optional<std::exception_ptr> failure) {
        if (!weak) return done();
        if (failure) weak->selection_->setConnectionError(TessalShownText::sentenceOf(*failure));
        weak->selection_->setConnectionOperationInProgress(false);
        weak->host_.synchronizeLocalCredentials();
        done();
    };

    // Both copies are kept for the undo, which writes the file back with the former list and
    // active id if the key cannot be removed.
    const auto previous = selection.connectionProfiles();
    const auto previousActive = selection.activeConnectionID();
    std::vector<ModelConnectionProfile> remaining;
    // An id that matches nothing leaves the list as it was, and the remaining steps still run.
    std::copy_if(previous.begin(), previous.end(), std::back_inserter(remaining),
                 [&](const ModelConnectionProfile& profile) { return profile.id != id; });
    const bool wasActive = previousActive == id;
    // Deleting the active connection falls back to the built-in engine. With B active, deleting B
    // gives no active id, while deleting A leaves B active.
    const std::optional<Uuid> newActive = wasActive ? std::nullopt : previousActive;

    // Nothing has been changed in the file or the key store yet, so a refusal or a failed save
    // needs no undo.
    if (!selection.modelConnectionsWritable()) return finish(connectionRecoveryError());
    try {
        if (selection.store())
            selection.store()->save(ModelConnectionState{remaining, newActive, selection.builtinModelSettings()});
    } catch (...) {
        return finish(std::current_exception());
    }
    auto executor = executor_;
    // The key goes second because the file can be written back from the copies above, whereas the
    // key is never read here and could not be restored once removed.
    keyWorker_->enqueue([store = modelCredentialStore_, executor, weak, id, remaining, wasActive, previous,
                         previousActive, finish] {
        std::exception_ptr failure;
        try {
            store->removeKey(id);
        } catch (...) {
            failure = std::current_exception();
        }
        executor->post([weak, id, remaining, wasActive, previous, previousActive, failure, finish] {
            if (!weak) return;
            auto& model = *weak;
            auto& selection = *model.selection_;
            if (failure) {
                // The key stays: put the file back as it was.
                std::exception_ptr undoFailure;
                if (selection.modelConnectionsWritable()) {
                    try {
                        if (selection.store())
                            selection.store()->save(
                                ModelConnectionState{previous, previousActive, selection.builtinModelSettings()});
                    } catch (...) {
                        undoFailure = std::current_exception();
                    }
                }
                return finish(undoFailure
                                  ? withFailedUndo(failure, "statusConnectionStateRestoreFailed",
                                                   "The previous connections could not be saved again: %@", undoFailure)
                                  : failure);
            }
            // Until now the published list still held the connection, so the failure path above
            // has only the file to put back.
            selection.setConnectionProfiles(remaining);
            // The remaining steps wait for the authentication model to finish removing its entry
            // for this id.
            model.localAuthentication_->remove(id, [weak, wasActive, finish] {
                if (!weak) return;
                auto removed = [weak, finish] {
                    if (weak)
                        weak->selection_->setConnectionStatus(
                            TessalShownText::key("statusConnectionRemoved", "Removed model connection."));
                    finish(std::nullopt);
                };
                // Only the loss of the active connection calls for a switch, and during shut-down
                // the built-in engine is not started any more.
                if (!wasActive || weak->quit_->isQuitting()) return removed();
                // `removed` is passed as the end of the switch, so the removal is reported and the
                // flag lowered only when the host is done.
                weak->switchInferenceConnection(weak->builtinActivation(), removed);
            });
        });
    });
}

// --- the built-in engine's settings ---

void TessalModelConnectionsModel::saveBuiltinModelSettings(const ModelSettings& settings) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Works without a callback: a refusal is thrown to the caller directly, before anything has
    // changed.
    if (connectionsBusy()) std::rethrow_exception(connectionBusyError());
    // Comes first because it may throw; the running verification and the texts shown then stay as
    // they were.
    selection_->applyBuiltinSettings(settings);
    // A verification under way started with the former settings, so it is cancelled here and a new
    // one is requested at the end.
    features_->cancelVerification();
    selection_->setConnectionStatus(
        TessalShownText::key("statusLocalSettingsSaved", "Saved settings for models on this computer."));
    selection_->setConnectionError(std::nullopt);
    host_.verifySelectedModelFeatures();
}

}  // namespace tessal
