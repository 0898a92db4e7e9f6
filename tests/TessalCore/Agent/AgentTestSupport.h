#pragma once

// A scripted model provider, an event recorder and a fixture with a real project, a
// real workspace and a private storage root, shared by the development agent's tests.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "Development/WorkspaceTestSupport.h"
#include "ModelDomain/Chat/ChatMessage.h"
#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Development/TessalDevelopmentInferenceRequest.h"
#include "ModelDomain/Development/TessalDevelopmentMessageBudget.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Date.h"
#include "Platform/Task.h"
#include "TessalCore/Agent/DevelopmentAgent.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"
#include "support/Gate.h"

namespace tessal::test {

// Answers each development step with the next scripted step: a reply, or whatever the
// step's function does with the request (throw, block, append steering). Records the
// requests and the model choice it was asked for. A step beyond the script fails loudly.
class ScriptedDevelopmentProvider : public TessalDevelopmentInferenceProviding {
public:
    using Step = std::function<DevelopmentStep(const TessalDevelopmentInferenceRequest& request)>;

    static Step reply(std::string content) {
        return [content](const TessalDevelopmentInferenceRequest&) {
            return DevelopmentStep(DevelopmentMessage("assistant", content));
        };
    }
    static Step calls(std::string content, std::size_t count) {
        return [content, count](const TessalDevelopmentInferenceRequest&) {
            std::vector<DevelopmentToolCall> calls;
            for (std::size_t index = 0; index < count; ++index)
                calls.emplace_back("list_files", DevelopmentJSONObject{}, "call-" + std::to_string(index));
            return DevelopmentStep(DevelopmentMessage("assistant", content, calls));
        };
    }
    // A reply whose tool calls are `calls`, in order.
    static Step toolCalls(std::vector<DevelopmentToolCall> calls) {
        return [calls](const TessalDevelopmentInferenceRequest&) {
            return DevelopmentStep(DevelopmentMessage("assistant", "", calls));
        };
    }
    template <typename ErrorType>
    static Step failure(ErrorType error) {
        return [error](const TessalDevelopmentInferenceRequest&) -> DevelopmentStep { throw error; };
    }

    void script(std::vector<Step> steps) {
        std::lock_guard lock(mutex_);
        for (auto& step : steps) steps_.push_back(std::move(step));
    }

    std::vector<TessalDevelopmentInferenceRequest> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    std::vector<LocalModel> models() override { return {}; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        throw std::logic_error("no chat is scripted");
    }
    LocalModel developmentModel(const std::string& model, bool automaticModelSelection, AgentEffort effort) override {
        {
            std::lock_guard lock(mutex_);
            modelRequests.push_back({model, automaticModelSelection, effort});
        }
        if (onDevelopmentModel) onDevelopmentModel();
        LocalModel chosen{chosenModel.empty() ? model : chosenModel};
        chosen.capabilities = chosenCapabilities;
        return chosen;
    }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw std::logic_error("the run asks through developmentInference");
    }
    using ModelProvider::developmentStep;
    DevelopmentStep developmentInference(const TessalDevelopmentInferenceRequest& request) override {
        Step step;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            if (steps_.empty()) throw std::logic_error("no scripted step left");
            step = std::move(steps_.front());
            steps_.pop_front();
        }
        return step(request);
    }

    struct ModelRequest {
        std::string model;
        bool automaticModelSelection = false;
        AgentEffort effort = AgentEffort::automatic;
    };
    std::vector<ModelRequest> modelRequests;
    std::string chosenModel;
    std::optional<std::vector<std::string>> chosenCapabilities;
    std::function<void()> onDevelopmentModel;

private:
    mutable std::mutex mutex_;
    std::deque<Step> steps_;
    std::vector<TessalDevelopmentInferenceRequest> requests_;
};

// The same with a message budget of its own, as the cloud clients have.
class BudgetedDevelopmentProvider : public ScriptedDevelopmentProvider, public TessalDevelopmentMessageBudgetProviding {
public:
    TessalDevelopmentMessageBudget developmentMessageBudget(const std::string&) const override { return budget; }
    TessalDevelopmentMessageBudget budget{50000, 60000};
};

// Events as the run sent them, from any thread.
class EventRecorder {
public:
    DevelopmentRunParameters::EventHandler handler() {
        return [this](const DevelopmentEvent& event) {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        };
    }
    void clear() {
        std::lock_guard lock(mutex_);
        events_.clear();
    }
    std::vector<DevelopmentEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    // "message | content" of every event, for whole-sequence comparisons.
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        for (const auto& event : events())
            result.push_back(std::string(toRaw(event.kind)) + ": " + event.message + " | " +
                             event.content.value_or(""));
        return result;
    }

private:
    mutable std::mutex mutex_;
    std::vector<DevelopmentEvent> events_;
};

// Blocks the calling run until its task is cancelled, then throws the cancellation.
inline void blockUntilCancelled(Gate& reached) {
    std::mutex mutex;
    std::condition_variable stopped;
    std::stop_callback wake(task::currentStopToken(), [&] {
        std::lock_guard inner(mutex);
        stopped.notify_all();
    });
    reached.open();
    std::unique_lock lock(mutex);
    stopped.wait(lock, [] { return task::isCancelled(); });
}

class AgentRunTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        workspace = std::shared_ptr<DevelopmentWorkspace>(open().release());
        provider = std::make_shared<ScriptedDevelopmentProvider>();
    }

    std::unique_ptr<DevelopmentAgent> makeAgent(DevelopmentAgent::RequestUserInput requestUserInput = {},
                                                DevelopmentAgent::SubagentEventHandler onSubagentEvent = {}) {
        auto agent = std::make_unique<DevelopmentAgent>(provider, workspace, std::move(requestUserInput),
                                                        std::move(onSubagentEvent));
        agent->configureSession(session);
        return agent;
    }

    DevelopmentRunParameters parameters(std::string goal, AgentEffort effort = AgentEffort::balanced) {
        DevelopmentRunParameters value;
        value.goal = std::move(goal);
        value.model = "coder";
        value.effort = effort;
        value.onEvent = events.handler();
        return value;
    }

    TessalDevelopmentTaskStore chatStore() const {
        return TessalDevelopmentTaskStore(workspace->taskStateDirectoryURL() / session.conversationID.text(),
                                          workspace->rootURL().string());
    }
    // The run's own checkpoint (its task id is the response id, unless it restored one).
    std::optional<TessalDevelopmentTaskState> checkpoint(const std::optional<Uuid>& id = std::nullopt) const {
        return chatStore().load(id.value_or(session.responseID));
    }
    // An unfinished task of `goal` saved in the chat, which the next run with that goal continues.
    TessalDevelopmentTaskState saveUnfinishedTask(const std::string& goal,
                                                  const std::function<void(TessalDevelopmentTaskState&)>& fill) {
        TessalDevelopmentTaskState task(
            TessalDevelopmentTaskIdentity{Uuid::random(), workspace->rootURL().string(), goal, Date::now()});
        fill(task);
        task.lifecycle.status = TessalDevelopmentTaskStatus::interrupted;
        chatStore().save(task);
        return task;
    }

    TessalDevelopmentSessionContext session{Uuid::random(), Uuid::random(), std::nullopt, {}};
    std::shared_ptr<DevelopmentWorkspace> workspace;
    std::shared_ptr<ScriptedDevelopmentProvider> provider;
    EventRecorder events;
};

// The kind of the DevelopmentAgentError `body` throws with its carried sentence; nothing when none.
template <typename Body>
std::optional<std::pair<DevelopmentAgentError::Kind, std::string>> agentFailureOf(Body&& body) {
    try {
        body();
    } catch (const DevelopmentAgentError& error) {
        return std::make_pair(error.kind(), error.reason());
    }
    return std::nullopt;
}

// A tool call of the model with its arguments as JSON text.
DevelopmentToolCall modelCall(std::string name, const std::string& argumentsJson, std::string id);

// The content of the tool message answering `id` in a request; "" when there is none.
std::string toolReplyIn(const TessalDevelopmentInferenceRequest& request, const std::string& id);
// The "output" of a tool reply, unescaped.
std::string replyOutput(const std::string& reply);

}  // namespace tessal::test
