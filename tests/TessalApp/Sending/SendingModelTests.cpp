#include <gtest/gtest.h>

#include "Platform/MainExecutor.h"
#include "TessalApp/AgentTools/TessalComputerWorkState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/LinkedChats/TessalLinkedChatsHost.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalConversation/History/TessalQueuedMessage.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

// The send pipeline over a stand-in of the application: its chats, whether it quits or
// runs a scheduled task, and the selected chat's mode rules.

namespace tessal::test {
namespace {

class FakeHost : public TessalSendingHost, public TessalLinkedChatsHost {
public:
    std::vector<Conversation> conversations;
    std::optional<Uuid> selected;
    bool quitting = false;
    bool scheduled = false;
    bool modeLocked = false;
    std::optional<ComposerMode> lockedMode;
    bool runsInSelected = true;
    int keptModes = 0;

    bool isQuitting() const override { return quitting; }
    bool isRunningScheduledTask() const override { return scheduled; }
    const std::vector<Conversation>& chats() const override { return conversations; }
    bool isConversationModeLocked() const override { return modeLocked; }
    bool isConversationModeCompatible(ComposerMode mode) const override { return !lockedMode || mode == *lockedMode; }
    bool canRunInSelectedConversation(ComposerMode) const override { return runsInSelected; }
    void keepChosenComposerMode() override { ++keptModes; }

    const std::vector<Conversation>& linkedChatsConversations() const override { return conversations; }
    const std::optional<Uuid>& linkedChatsSelectedConversationID() const override { return selected; }
    bool linkedChatsOwnsWorkResponse(const TessalResponseIdentity&) const override { return false; }
};

class SendingModel : public ::testing::Test {
public:
    void SetUp() override { ensureQtApplication(); }
    void TearDown() override {
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalComposerModel composer{nullptr};
    TessalComputerWorkState computerWork;
    FakeHost host;
    TessalLinkedChats linkedChats{host};
    TessalSendingModel model{{executor, run, &composer, &computerWork, &linkedChats, &host}};
};

TEST_F(SendingModel, TheModeChangesOnlyWhenNothingHoldsIt) {
    composer.setMode(ComposerMode::chat);
    struct Row {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const Row rows[] = {
        {"quitting", [this] { host.quitting = true; }, [this] { host.quitting = false; }},
        {"a scheduled run", [this] { host.scheduled = true; }, [this] { host.scheduled = false; }},
        {"a reply runs",
         [this] {
             run->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
         },
         [this] { run->complete(run->activeResponse()->generationID); }},
        {"a chat saved in Chat",
         [this] {
             host.modeLocked = true;
             host.lockedMode = ComposerMode::chat;
         },
         [this] {
             host.modeLocked = false;
             host.lockedMode.reset();
         }},
        {"the chat cannot run it", [this] { host.runsInSelected = false; }, [this] { host.runsInSelected = true; }},
        {"a queued message is edited",
         [this] {
             composer.beginQueuedMessageEdit({Uuid::random(), "queued"});
         },
         [this] { composer.cancelQueuedMessageEdit(); }},
    };
    for (const auto& row : rows) {
        row.block();
        EXPECT_FALSE(model.canSelectComposerMode("Agent")) << row.name;
        EXPECT_FALSE(model.selectComposerMode("Agent")) << row.name;
        EXPECT_EQ(composer.mode(), ComposerMode::chat) << row.name;
        row.unblock();
    }
    EXPECT_EQ(host.keptModes, 0);
    EXPECT_FALSE(model.selectComposerMode("Work")) << "not a mode";

    EXPECT_TRUE(model.selectComposerMode("Agent"));
    EXPECT_EQ(composer.mode(), ComposerMode::agent);
    EXPECT_EQ(host.keptModes, 1) << "the user's choice is kept";
}

TEST_F(SendingModel, ANewChatIsNamedAfterTheChatItLinks) {
    Conversation linked;
    linked.id = Uuid::random();
    linked.title = "Trip plans";
    host.conversations = {linked};
    EXPECT_EQ(model.initialConversationTitle("tessal://chat/" + linked.id.text() + " budget?"), "Trip plans · budget");
    EXPECT_EQ(model.initialConversationTitle("first\nsecond"), "first second");
}

}  // namespace
}  // namespace tessal::test
