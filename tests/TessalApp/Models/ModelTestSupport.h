/*
 * Lets a test decide when and how each provider call and the engine start end. Background work
 * stops at a CancellableGate, is counted, and then throws the stored error or returns the stored
 * answer, while the test runs the main thread through a manual executor. ModelsFixture owns these
 * pieces and hands them to the real models through callbacks that capture it, so it must outlive
 * what it builds. Plain fields are to be set before the work that reads them starts; the counters
 * are atomic because workers raise them while the test reads.
 */
#pragma once

// What the model tests share: a provider whose answers the test scripts (and can hold
// back until released), and an application model over the real model selection with
// that provider, a manual executor and sleeper, and a scripted engine start.

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Task.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelMenuModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {

// Two models made here differ only in their name, so a test can compare lists by name.
inline LocalModel named(std::string name) {
    return LocalModel{std::move(name), 1, std::nullopt, std::nullopt, std::nullopt};
}

// A saved connection of `kind` at `endpoint` with `selected` as its model, under a new id.
inline ModelConnectionProfile connectionProfile(std::string name, ModelProviderKind kind, std::string selected,
                                                std::string endpoint = "https://api.example.com/v1") {
    ModelConnectionProfile result;
    // A new id for each call keeps two profiles apart even when all their other fields are equal.
    result.id = Uuid::random();
    result.name = std::move(name);
    result.kind = kind;
    result.endpoint = std::move(endpoint);
    result.selectedModel = std::move(selected);
    return result;
}

// Holds a worker until released, or until its task is cancelled.
class CancellableGate {
public:
    // Holds only those who call pass() afterwards; a worker that has already gone through runs on.
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // The flag changes under the mutex, so a waiter cannot check it and then miss the wake-up. The
    // lock is released before notifying, so a woken worker does not run straight into it. All
    // waiters are woken, since several may share a gate.
    void open() {
        {
            std::lock_guard lock(mutex_);
            closed_ = false;
        }
        changed_.notify_all();
    }
    // The wait returns the state of the gate, so it throws only when a stop is requested while the
    // gate is closed. An open gate lets even a cancelled task through.
    void pass() {
        std::unique_lock lock(mutex_);
        if (!changed_.wait(lock, task::currentStopToken(), [this] { return !closed_; })) throw CancellationError();
    }

private:
    std::mutex mutex_;
    // The plain condition_variable has no wait that takes a stop token; this type has.
    std::condition_variable_any changed_;
    bool closed_ = false;
};

// Answers for both the built-in engine and configured connections. An error field that is null
// means success, and one that is set is thrown on every call until the test clears it.
class ScriptedProvider : public TessalModelThinkingControlProviding {
public:
    std::vector<LocalModel> listed;
    std::exception_ptr listError;
    std::exception_ptr toolError;
    std::exception_ptr thinkingError;
    TessalModelThinkingSupport thinking = TessalModelThinkingSupport::boolean();
    std::atomic<int> listCalls = 0;
    std::atomic<int> toolCalls = 0;
    std::atomic<int> thinkingCalls = 0;

    // Listings and tool probes pass these first.
    std::shared_ptr<CancellableGate> listGate = std::make_shared<CancellableGate>();
    // Separate from the listing gate, so a tool probe can be held while listings go on. hold() and
    // release() act on listings only.
    std::shared_ptr<CancellableGate> probeGate = std::make_shared<CancellableGate>();
    void hold() { listGate->close(); }
    void release() { listGate->open(); }

    // Counted after the gate and before the error, so a held or cancelled listing does not count
    // but a failed one does.
    std::vector<LocalModel> models() override {
        listGate->pass();
        ++listCalls;
        if (listError) std::rethrow_exception(listError);
        return listed;
    }
    std::exception_ptr chatError;
    std::atomic<int> chatCalls = 0;
    // The model is recorded before the counter rises, so a test that sees chatCalls at 2 finds at
    // least two models in chatModels(). The reply is empty and the token handler is not called.
    std::string chat(const std::string& model, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        {
            std::lock_guard lock(chatMutex_);
            chatModels_.push_back(model);
        }
        ++chatCalls;
        if (chatError) std::rethrow_exception(chatError);
        return {};
    }
    // The model of each chat request, in order.
    std::vector<std::string> chatModels() const {
        // Returns a copy made under the lock, so the caller can read it while workers add more.
        std::lock_guard lock(chatMutex_);
        return chatModels_;
    }
    // Echoes the requested model as one that can be used with tools, unless toolError is set. Like
    // a listing, it counts only once it is past its gate.
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override {
        probeGate->pass();
        ++toolCalls;
        if (toolError) std::rethrow_exception(toolError);
        return named(model);
    }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw ModelProviderError::unsupportedTools();
    }
    // Passes no gate, so this check cannot be held back. It is counted even when it fails.
    TessalModelThinkingSupport thinkingControlSupport(const LocalModel&) override {
        ++thinkingCalls;
        if (thinkingError) std::rethrow_exception(thinkingError);
        return thinking;
    }

private:
    // Mutable so that the const chatModels() can lock it.
    mutable std::mutex chatMutex_;
    std::vector<std::string> chatModels_;
};

// A plain provider without thinking control (a cloud connection).
class PlainProvider : public ModelProvider {
public:
    std::vector<LocalModel> listed;
    std::exception_ptr listError;
    std::vector<LocalModel> models() override {
        if (listError) std::rethrow_exception(listError);
        return listed;
    }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        return {};
    }
    // Accepts any model name at once, with no gate, counter or error to script.
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override { return named(model); }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw ModelProviderError::unsupportedTools();
    }
};

class SwitchableDownloads : public TessalModelDownloads {
public:
    // The flag can only add a transfer: when it is false, the answer of the real downloads still
    // counts.
    bool hasActiveTransfer() const override { return active || TessalModelDownloads::hasActiveTransfer(); }
    bool active = false;
};

// The application model with its engine operations open to the tests.
class ModelsAppModel : public AppModel {
public:
    using AppModel::AppModel;
    int synchronizationRequests = 0;
    // Only counts the request, so a test can check that it was made without the synchronisation
    // running. synchronizeKeys() below names the base class explicitly and so gets past this
    // override.
    void requestLocalCredentialSynchronization() override { ++synchronizationRequests; }
    // The application's own synchronisation, for the key backup's tests.
    void synchronizeKeys() { AppModel::requestLocalCredentialSynchronization(); }
    using AppModel::refreshModels;
    using AppModel::startEngine;
};

// An application model over the real model selection.
struct ModelsFixture {
    // Runs before the members of a derived fixture are built, so those can already create Qt
    // objects.
    ModelsFixture() { ensureQtApplication(); }

    // The connections file and the engine client are read here, so a test must set them before the
    // selection is made. The callbacks read their fields on each call, so builtinBuildError can
    // also change later.
    TessalModelSelectionModel::Dependencies selectionDependencies() {
        TessalModelSelectionModel::Dependencies dependencies;
        dependencies.defaults = defaults;
        dependencies.store =
            ModelConnectionStore(connectionsFile.empty() ? folder / "model-connections.json" : connectionsFile);
        dependencies.builtinClient = builtinClient ? builtinClient : builtin;
        // Every set of settings gets the same provider, so its counters add up across rebuilds.
        // builtinClient does not change what this callback returns.
        dependencies.providers.builtin = [this](const ModelSettings& settings) -> std::shared_ptr<ModelProvider> {
            if (builtinBuildError) std::rethrow_exception(builtinBuildError);
            (void)settings;
            return builtin;
        };
        // Records the key of each provider build in order. All connections share one provider, so
        // the key is what tells a test which credentials were used.
        dependencies.providers.configured = [this](const ModelConnectionProfile&, const std::string& key) {
            keysUsed.push_back(key);
            return std::static_pointer_cast<ModelProvider>(configured);
        };
        return dependencies;
    }

    // Each call builds a new application model over the same folder and defaults, so a second one
    // finds what the first one saved. The store, file and client fields must be set beforehand.
    std::unique_ptr<ModelsAppModel> makeAppModel() {
        auto ownedDownloads = std::make_unique<SwitchableDownloads>();
        // Taken before ownership moves into the application model. The pointer is valid only as
        // long as that model lives.
        downloads = ownedDownloads.get();
        AppModel::Ports ports{executor, sleeper, [] {},
                              [this] {
                                  // The start waits here until the test opens the gate. It is then
                                  // counted before the error is thrown, so failed starts count
                                  // too.
                                  runtimeGate->pass();
                                  ++runtimeStarts;
                                  if (runtimeError) std::rethrow_exception(runtimeError);
                                  return true;
                              },
                              [this] { return executableFound; }};
        return std::make_unique<ModelsAppModel>(
            defaults,
            TessalAppConversationDependencies{TessalConversationHistoryStore{folder / "conversations.json"},
                                              std::make_unique<TessalNotificationsModel>(),
                                              std::make_unique<TessalVoiceModel>()},
            TessalAppWorkspaceDependencies{std::make_unique<TessalSidebarState>(folder / "sidebar.json"),
                                           std::make_unique<MCPConnectionsModel>(),
                                           std::make_unique<TessalScheduledTasksModel>()},
            TessalAppModelDependencies{std::make_unique<TessalModelSelectionModel>(selectionDependencies()),
                                       std::move(ownedDownloads), std::make_unique<TessalBalancesModel>(),
                                       credentialStore, std::make_unique<TessalLocalAuthenticationModel>(), nullptr},
            std::move(ports));
    }

    // Runs main-thread slices until `done` holds (workers post them).
    void runUntil(const std::function<bool()>& done) { executor->runUntil(done); }

    // A folder for each fixture keeps saved connections, conversations and sidebar state from
    // reaching another test.
    TemporaryDirectory folder;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    // A derived fixture may put another executor here, but has to do so before it attaches a model
    // to it.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>();
    // The foreground run the model sub-models ask whether a reply runs; none does.
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    std::shared_ptr<ScriptedProvider> builtin = std::make_shared<ScriptedProvider>();
    std::shared_ptr<ScriptedProvider> configured = std::make_shared<ScriptedProvider>();
    // Where the connections are saved; empty: model-connections.json in `folder`.
    std::filesystem::path connectionsFile;
    // Keys of the connections; absent: the system keyring.
    std::shared_ptr<ModelCredentialStore> credentialStore;
    // Replaces `builtin` as the engine client (a real client on a scripted engine).
    std::shared_ptr<ModelProvider> builtinClient;
    std::exception_ptr builtinBuildError;
    std::exception_ptr runtimeError;
    bool executableFound = true;
    std::atomic<int> runtimeStarts = 0;
    std::shared_ptr<CancellableGate> runtimeGate = std::make_shared<CancellableGate>();
    // Not owned, and null until makeAppModel() or a derived fixture sets it.
    SwitchableDownloads* downloads = nullptr;
    std::vector<std::string> keysUsed;
};

}  // namespace tessal::test
