#pragma once

// What the application model's tests share: a Qt application object, a storage root
// in a temporary folder, sub-models that write what is asked of them into one trace,
// and a sleeper whose time moves only when the test says so.

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppSleeper.h"
#include "TessalApp/Core/AppModelFeatures.h"
#include "TessalModelData/Ollama/OllamaClient.h"

namespace tessal::test {

// Creates the process's QCoreApplication once.
void ensureQtApplication();

// One chat per title, each with a user's message and the reply to it still running.
std::vector<Conversation> chatsWithARunningReply(const std::vector<std::string>& titles);

// Stops the model's runs and its suggested-questions request and waits for their work, so
// that no worker outlives the test: one still reading a reply when the process ends meets
// its static objects being destroyed.
void stopModelWork(AppModel& model, ManualExecutor& executor);

// Runs the executor until every history write the model started has reported back.
void waitForHistoryWrites(AppModel& model, ManualExecutor& executor);

using Trace = std::shared_ptr<std::vector<std::string>>;

class ManualSleeper : public TessalAppSleeper {
public:
    void after(std::chrono::milliseconds delay, std::function<void()> then) override {
        delays.push_back(delay);
        pending.push_back(std::move(then));
    }
    // Runs the next pending continuation; false when none is pending.
    bool fireNext() {
        if (pending.empty()) return false;
        auto next = std::move(pending.front());
        pending.pop_front();
        next();
        return true;
    }
    std::vector<std::chrono::milliseconds> delays;
    std::deque<std::function<void()>> pending;
};

class TracedModelSelection : public TessalModelSelectionModel {
public:
    explicit TracedModelSelection(Trace trace) : trace_(std::move(trace)) {
        setIsConnected(true);
        useClient(std::make_shared<OllamaClient>(std::string("http://127.0.0.1:11434")));
        useModel(selectedModel());
    }
    bool isBuiltinConnection() const override { return builtin; }
    void prepareActiveConnection(KeyReader, std::function<bool()>, std::function<void()> done) override {
        trace_->push_back("prepareActiveConnection");
        if (holdPreparation)
            held = std::move(done);
        else
            done();
    }
    void startPeriodicRefresh(PeriodicBody) override { trace_->push_back("startPeriodicRefresh"); }
    // What a send reads: the engine client and an installed, connected model.
    void useClient(std::shared_ptr<ModelProvider> client) { setBuiltinClient(std::move(client)); }
    void useModel(const std::string& name) {
        setSelectedModel(name);
        setModels({LocalModel{name}});
    }
    void removeModels() { setModels({}); }
    void useModelEntries(std::vector<LocalModel> models) { setModels(std::move(models)); }
    void stop() override {
        TessalModelSelectionModel::stop();
        trace_->push_back("modelSelection.stop");
    }
    bool builtin = true;
    bool holdPreparation = false;
    std::function<void()> held;

private:
    Trace trace_;
};

class TracedDownloads : public TessalModelDownloads {
public:
    explicit TracedDownloads(Trace trace) : trace_(std::move(trace)) {}
    std::optional<TessalRunHandle> stop() override {
        TessalModelDownloads::stop();
        trace_->push_back("modelDownloads.stop");
        return transfer;
    }
    std::optional<TessalRunHandle> task() const override { return transfer; }
    bool hasActiveTransfer() const override { return transfer.has_value(); }
    std::optional<TessalRunHandle> transfer;

private:
    Trace trace_;
};

class TracedBalances : public TessalBalancesModel {
public:
    explicit TracedBalances(Trace trace) : trace_(std::move(trace)) {}
    void start() override { trace_->push_back("connectionBalances.start"); }
    void shutdown(bool) override { trace_->push_back("connectionBalances.shutdown"); }

private:
    Trace trace_;
};

class TracedLocalAuthentication : public TessalLocalAuthenticationModel {
public:
    explicit TracedLocalAuthentication(Trace trace) : trace_(std::move(trace)) {}
    void synchronize(std::vector<Uuid>, TessalLocalCredentialRestoreActions) override {
        trace_->push_back("requestLocalCredentialSynchronization");
    }
    void stop() override {
        TessalLocalAuthenticationModel::stop();
        trace_->push_back("localAuthentication.stop");
    }

private:
    Trace trace_;
};

class TracedScheduledTasks : public TessalScheduledTasksModel {
public:
    explicit TracedScheduledTasks(Trace trace) : trace_(std::move(trace)) {}
    void start() override { trace_->push_back("scheduledTasks.start"); }
    void shutdown() override { trace_->push_back("scheduledTasks.shutdown"); }
    std::vector<TessalScheduledTask> tasks() const override { return taskList; }
    std::optional<Uuid> activeTaskID() const override { return activeTask; }
    std::vector<TessalScheduledTask> taskList;
    std::optional<Uuid> activeTask;

private:
    Trace trace_;
};

class TracedMCPConnections : public MCPConnectionsModel {
public:
    explicit TracedMCPConnections(Trace trace) : trace_(std::move(trace)) {}
    void shutdown() override { trace_->push_back("mcpConnections.shutdown"); }

private:
    Trace trace_;
};

class TracedVoice : public TessalVoiceModel {
public:
    explicit TracedVoice(Trace trace) : trace_(std::move(trace)) {}
    void end(bool cancelResponse) override { trace_->push_back(cancelResponse ? "voice.end(cancel)" : "voice.end"); }
    TessalVoicePhase phase() const override { return currentPhase; }
    TessalVoicePhase currentPhase = TessalVoicePhase::idle;

private:
    Trace trace_;
};

class TracedNotifications : public TessalNotificationsModel {
public:
    explicit TracedNotifications(Trace trace) : trace_(std::move(trace)) {}
    // Told after every successful save of the history.
    void commitResponses(const std::vector<Conversation>&) override {
        trace_->push_back("notifications.commitResponses");
    }
    // The feed is whatever the test puts here, as one group; each call of markRead is
    // kept, and answers `saves`.
    std::vector<TessalNotificationGroup> groups(const std::vector<const TessalNotificationChatReplies*>&,
                                                const TessalNotificationRuntime&,
                                                const TessalNotificationCalendarContext&) const override {
        if (feed.empty()) return {};
        return {{TessalNotificationSection::priority, feed}};
    }
    bool markRead(const std::vector<TessalNotificationID>& ids) override {
        marked.push_back(ids);
        return saves;
    }
    std::vector<TessalNotificationItem> feed;
    std::vector<std::vector<TessalNotificationID>> marked;
    bool saves = true;

private:
    Trace trace_;
};

// An application model over traced sub-models, a manual executor and sleeper, in a
// temporary storage root; its engine, workspace and refresh steps can be held.
class TracedAppModel : public AppModel {
public:
    TracedAppModel(const std::filesystem::path& root, Trace trace, std::shared_ptr<ManualExecutor> executor,
                   std::shared_ptr<ManualSleeper> sleeper, std::shared_ptr<UserDefaults> defaults = nullptr,
                   std::unique_ptr<TessalScheduledTasksModel> scheduledTasks = nullptr);

    TracedModelSelection* selection() const { return static_cast<TracedModelSelection*>(models()->selection()); }
    TracedDownloads* downloads() const { return static_cast<TracedDownloads*>(models()->downloads()); }
    TracedNotifications* tracedNotifications() const {
        return static_cast<TracedNotifications*>(notifications()->store());
    }
    TracedVoice* tracedVoice() const { return static_cast<TracedVoice*>(voice()); }
    // Only when the model was made without a scheduler of its own.
    TracedScheduledTasks* tracedScheduledTasks() const {
        return static_cast<TracedScheduledTasks*>(schedules()->tasks());
    }

    bool holdEngine = false;
    bool holdWorkspace = false;
    std::function<void()> heldEngine;
    std::function<void()> heldWorkspace;
    bool importingAttachments = false;

protected:
    bool isImportingAttachments() const override { return importingAttachments || AppModel::isImportingAttachments(); }
    void loadWorkspace(const std::filesystem::path&, std::optional<std::string>, std::function<void()> done) override;
    void startEngine(std::function<void()> done) override;
    void refreshModels(bool quiet, std::function<void()> done) override;

private:
    Trace trace_;
};

}  // namespace tessal::test
