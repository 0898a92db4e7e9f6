#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "ModelDomain/Providers/ModelProvider.h"
#include "Platform/Task.h"
#include "TessalConversation/FollowUps/TessalConversationFollowUpRequests.h"

namespace tessal {
namespace {

using namespace std::chrono_literals;

// A model whose chat answers with one question once the test lets it, or waits for
// its cancellation when it is never let.
class HeldQuestionModel : public ModelProvider {
public:
    explicit HeldQuestionModel(std::string question) : question_(std::move(question)) {}

    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    bool called() const { return called_; }
    bool cancelled() const { return cancelled_; }

    std::vector<LocalModel> models() override { return {}; }
    std::string chat(const std::string&, const std::vector<ChatMessage>&, const std::optional<std::string>&,
                     const TessalTokenHandler&) override {
        called_ = true;
        std::unique_lock lock(mutex_);
        const bool let = changed_.wait(lock, task::currentStopToken(), [this] { return released_; });
        if (!let) {
            cancelled_ = true;
            throw CancellationError();
        }
        return "{\"questions\":[\"" + question_ + "\"]}";
    }
    LocalModel developmentModel(const std::string&, bool, AgentEffort) override { throw std::logic_error("unused"); }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        throw std::logic_error("unused");
    }
    using ModelProvider::developmentStep;

private:
    std::string question_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool released_ = false;
    std::atomic<bool> called_{false};
    std::atomic<bool> cancelled_{false};
};

// Counts the closures posted to it, so that a test can wait for every request's work to
// have reported back, whatever the order in which the workers reached their end.
class CountingExecutor : public ManualExecutor {
public:
    void post(std::function<void()> work) override {
        ++posted_;
        ManualExecutor::post(std::move(work));
    }
    int posted() const { return posted_; }

private:
    std::atomic<int> posted_{0};
};

TessalConversationFollowUpRequest followUpFor(const TessalResponseIdentity& response) {
    return {"qwen3:8b", "How do I parse JSON?", "Use a streaming parser for large files.", response};
}

class FollowUpRequests : public testing::Test {
protected:
    std::shared_ptr<CountingExecutor> executor = std::make_shared<CountingExecutor>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<TessalConversationFollowUpRequests> requests =
        TessalConversationFollowUpRequests::create(executor, clock);
    std::vector<std::pair<TessalResponseIdentity, std::vector<std::string>>> delivered;
    TessalConversationFollowUpRequests::Deliver record = [this](const TessalResponseIdentity& response,
                                                                const std::vector<std::string>& questions) {
        delivered.emplace_back(response, questions);
    };
    const TessalResponseIdentity first{Uuid::random(), Uuid::random(), Uuid::random()};
    const TessalResponseIdentity second{Uuid::random(), Uuid::random(), Uuid::random()};
};

TEST_F(FollowUpRequests, OnlyTheNewestRequestDelivers) {
    auto slow = std::make_shared<HeldQuestionModel>("What about the first one?");
    auto fast = std::make_shared<HeldQuestionModel>("What about nested arrays?");
    requests->start(slow, followUpFor(first), record);
    executor->runUntil([&] { return slow->called(); });
    requests->start(fast, followUpFor(second), record);
    fast->release();
    executor->runUntil([&] { return !delivered.empty(); });
    // Too late: the replacement stopped it. Whether its worker sees the stop before this
    // release or after, it reports back once, and what it reports is dropped.
    slow->release();
    executor->runUntil([&] { return executor->posted() == 2; });
    executor->runUntilIdle();

    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].first, second);
    EXPECT_EQ(delivered[0].second, std::vector<std::string>{"What about nested arrays?"});
}

TEST_F(FollowUpRequests, ACancelledRequestNeverDelivers) {
    auto model = std::make_shared<HeldQuestionModel>("What about the first one?");
    requests->start(model, followUpFor(first), record);
    executor->runUntil([&] { return model->called(); });
    // What a quit waits on: the work ends once the model has seen its cancellation.
    const auto work = requests->cancel();
    ASSERT_TRUE(work.has_value());
    executor->runUntil([&] { return work->isDone(); });
    EXPECT_TRUE(model->cancelled());
    executor->runUntilIdle();
    EXPECT_TRUE(delivered.empty());
    EXPECT_FALSE(requests->cancel().has_value());
}

TEST_F(FollowUpRequests, TwelveSecondsWithoutAnAnswerDeliverNothing) {
    auto model = std::make_shared<HeldQuestionModel>("What about the first one?");
    requests->start(model, followUpFor(first), record);
    executor->runUntil([&] { return model->called() && clock->sleepers() == 1; });
    clock->advance(12s);
    executor->runUntil([&] { return model->cancelled(); });
    executor->runUntilIdle();
    EXPECT_TRUE(delivered.empty());
}

TEST_F(FollowUpRequests, ACancelledCallerStartsNothing) {
    auto model = std::make_shared<HeldQuestionModel>("What about the first one?");
    std::stop_source caller;
    caller.request_stop();
    requests->start(model, followUpFor(first), record, caller.get_token());
    executor->runUntilIdle();
    EXPECT_FALSE(model->called());
}

// The application model as far as suggested questions go.
class ChatTarget : public TessalSuggestedQuestionsTarget {
public:
    bool shuttingDown = false;
    std::vector<ChatMessage> messages;
    int saves = 0;
    mutable int looks = 0;

    bool isShuttingDown() const override { return shuttingDown; }
    std::optional<ChatMessage> findMessage(Uuid, Uuid messageID) const override {
        ++looks;
        for (const auto& message : messages) {
            if (message.id == messageID) return message;
        }
        return std::nullopt;
    }
    bool isLastMessage(Uuid, Uuid messageID) const override {
        return !messages.empty() && messages.back().id == messageID;
    }
    void setSuggestedQuestions(Uuid, Uuid messageID, std::vector<std::string> questions) override {
        for (auto& message : messages) {
            if (message.id == messageID) message.suggestedQuestions = std::move(questions);
        }
    }
    void saveHistory() override { ++saves; }
};

ChatMessage replyEndedAs(Uuid id, ResponseActivity::State state) {
    ResponseActivity activity(Date::fromReferenceSeconds(1));
    activity.finish(state, Date::fromReferenceSeconds(2));
    return ChatMessage(id, TessalChatMessageRole::assistant, "Use a streaming parser.", activity);
}

TEST_F(FollowUpRequests, QuestionsGoOnlyIntoACompletedLastReply) {
    struct Row {
        const char* name;
        ResponseActivity::State state;
        bool followedByUser;
        bool shuttingDown;
        bool written;
    };
    const Row rows[] = {
        {"completedLast", ResponseActivity::State::completed, false, false, true},
        {"userSentSince", ResponseActivity::State::completed, true, false, false},
        {"stopped", ResponseActivity::State::stopped, false, false, false},
        {"shuttingDown", ResponseActivity::State::completed, false, true, false},
    };
    for (const Row& row : rows) {
        auto target = std::make_shared<ChatTarget>();
        target->messages.push_back(replyEndedAs(first.messageID, row.state));
        if (row.followedByUser) target->messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "thanks"));
        target->shuttingDown = row.shuttingDown;
        auto model = std::make_shared<HeldQuestionModel>("Should I stream nested arrays?");
        model->release();
        requestSuggestedQuestions(target, *requests, model, followUpFor(first));
        if (row.shuttingDown) {
            executor->runUntilIdle();
            EXPECT_FALSE(model->called()) << row.name;
        } else {
            // The delivery always looks the reply up first.
            executor->runUntil([&] { return target->looks == 1; });
        }
        const auto& questions = target->messages.front().suggestedQuestions;
        EXPECT_EQ(questions.has_value(), row.written) << row.name;
        EXPECT_EQ(target->saves, row.written ? 1 : 0) << row.name;
    }
}

}  // namespace
}  // namespace tessal
