/*
 * Builds the sending model by hand from real state objects and a fake host, then calls its steps
 * directly, without an engine or the full application model. The fixture wires one chat list, one
 * run, one composer and one set of status lines into the models, so a test can change shared state
 * through one object and read the effect through another. Saves asked of the chat list end in the
 * fake host, whose flag decides whether they succeed. The tests cover refused sends, the one-shot
 * plain request, chat titles, and compaction with its rollback.
 */
#include <gtest/gtest.h>

#include "Platform/Date.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalMessageViews.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/OpenChatsHost.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/LinkedChats/TessalLinkedChats.h"
#include "TessalApp/LinkedChats/TessalLinkedChatsHost.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Sending/TessalSendingModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/TessalQueuedMessage.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalConversation/Submission/TessalCompactionError.h"
#include "TessalConversation/Submission/TessalConversationCompactionCommand.h"
#include "support/TestSupport.h"

// The send pipeline over a stand-in of the application (its chats and their saves,
// whether it quits or runs a scheduled task) and the chats' own send gate, which stays
// shut here: no model is connected.

namespace tessal::test {
namespace {

// Serves as host for both the sending model and the linked chats, so that the two see the same
// application. It holds the chat list and quit state by reference, and the fixture therefore
// declares those before it.
class FakeHost : public TessalSendingHost, public TessalLinkedChatsHost {
public:
    TessalChatList& list;
    TessalQuitState& quit;
    std::shared_ptr<TessalWebAccessing> web;
    // Read when a save runs, not when the callbacks are installed, so a test can flip it between
    // two calls and change the outcome of the next save.
    bool savesSucceed = true;
    int saves = 0;
    int saveRequests = 0;
    bool routesHandoff = false;

    FakeHost(TessalChatList& chats, TessalQuitState& quitState) : list(chats), quit(quitState) {
        // The callbacks capture this, so the host must stay at its address for as long as the list
        // may save. The last one returns whether the save worked, which is what lets a compaction
        // notice a failure.
        list.setSaves({[](const Uuid&) {}, [this] { ++saveRequests; },
                       [this] {
                           ++saves;
                           return savesSucceed;
                       }});
    }

    void stopComputerWork() override {}
    void openNewChat(const Conversation& chat) override {
        // The new chat is copied to the front and then selected by its ID, so the selection does
        // not depend on its position in the list.
        list.items().insert(list.items().begin(), chat);
        list.setSelectedID(chat.id);
    }
    bool routeChatHandoffIfRequested() override { return routesHandoff; }
    // Converts to an empty function, so a caller has to test it before calling it.
    std::function<TessalLoadedSkillContext(const TessalSkillContextRequest&)> skillLoader() const override {
        return nullptr;
    }
    void startComputerWork(const std::string&, AgentEffort, const TessalResponseIdentity&) override {}
    TessalMacWorkRun makeMacWorkRun(const TessalMacWorkContext&, const TessalResponseIdentity&,
                                    std::stop_token) override {
        return {};
    }
    const std::shared_ptr<TessalWebAccessing>& webAccess() const override { return web; }

    bool ownsInteractiveWorkResponse(const TessalResponseIdentity&) const override { return false; }
};

// Members are built from top to bottom and destroyed in reverse, and many hold pointers or
// references to earlier ones. A new member has to stand below all it points to.
class SendingModel : public ::testing::Test {
public:
    void SetUp() override { ensureQtApplication(); }
    void TearDown() override {
        // A run that a test began and left open is completed under its own generation ID, and the
        // executor is then drained while the objects its callbacks may use still exist.
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
        executor->runUntilIdle();
    }

    // The error line as it reads now.
    std::optional<std::string> error() const {
        // Copies the text out, so a test can keep the result after the line has changed; no error
        // reads as nullopt.
        const auto shown = statusLines.shownError();
        return shown ? std::optional(shown->text()) : std::nullopt;
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalChatList chats;
    TessalQuitState quitState;
    TessalStatusLines statusLines;
    TessalComposerModel composer{nullptr};
    TessalAgentToolsModel computerWork;
    TessalComposerAttachmentState attachments;
    FakeHost host{chats, quitState};
    OpenChatsHost chatsHost{&chats};
    TemporaryDirectory folder;
    // The history file lies in the temporary folder, which is declared above it and so outlives
    // it.
    TessalHistorySaves history{
        chatsHost,
        {executor, std::make_shared<ManualSleeper>(), TessalConversationHistoryStore{folder / "conversations.json"},
         &chats, &quitState, &statusLines}};
    TessalAppNavigationState navigation;
    TessalSidebarState sidebar;
    TessalWorkspaceState workspace{UserDefaults::inMemory()};
    TessalVoiceModel voice;
    TessalModelSelectionModel modelSelection;
    TessalModelDownloads modelDownloads;
    TessalConversationsModel conversations{chatsHost,
                                           {.executor = executor,
                                            .foregroundRun = run,
                                            .chats = &chats,
                                            .quitState = &quitState,
                                            .history = &history,
                                            .navigation = &navigation,
                                            .statusLines = &statusLines,
                                            .sidebar = &sidebar,
                                            .composer = &composer,
                                            .attachments = &attachments,
                                            .workspace = &workspace,
                                            .computerWork = &computerWork,
                                            .voice = &voice,
                                            .modelSelection = &modelSelection,
                                            .modelDownloads = &modelDownloads}};
    TessalLinkedChats linkedChats{host, {&chats, &quitState}};
    // No view shows a message here.
    struct : TessalMessageViews {
        void messageChanged(const Uuid&, const Uuid&, Change) override {}
    } views;
    TessalResponseWriter writer{{&chats, &views}};
    // Declared last and so destroyed first, since it points to most of the members above.
    TessalSendingModel model{host,
                             {.executor = executor,
                              .chats = &chats,
                              .quitState = &quitState,
                              .statusLines = &statusLines,
                              .foregroundRun = run,
                              .composer = &composer,
                              .computerWork = &computerWork,
                              .linkedChats = &linkedChats,
                              .writer = &writer,
                              .conversations = &conversations,
                              .composerAttachments = &attachments}};
};

TEST_F(SendingModel, ASendThatIsRoutedOrShutChangesNothing) {
    composer.setMode(ComposerMode::chat);
    composer.setDraft("Hello");
    // With the handoff taken by the host, the first send has to return before it touches the draft
    // or the run.
    host.routesHandoff = true;
    model.send();
    host.routesHandoff = false;
    // Pins down why the second send does nothing: the handoff is off again, so the shut gate is
    // what stops it.
    ASSERT_FALSE(conversations.canSend("Hello"));
    model.send();
    EXPECT_EQ(composer.draft(), "Hello");
    EXPECT_FALSE(run->isGenerating());
    EXPECT_TRUE(chats.chats().empty());
}

TEST_F(SendingModel, ADraftThatCannotGoOutStaysWithItsReason) {
    composer.setMode(ComposerMode::chat);
    // One byte over the longest accepted message, which is 12,000 bytes.
    composer.setDraft(std::string(12'001, 'x'));
    EXPECT_FALSE(model.prepareConversationSubmission());
    EXPECT_EQ(error(),
              "This message is too long for the local context window. Keep it under 12 KB, or include a "
              "selected project file instead.");
    composer.setDraft("/compact");
    // Clears the length error, so that the error checked below can only come from the compaction
    // attempt.
    statusLines.setErrorMessage(std::nullopt);
    EXPECT_FALSE(model.prepareConversationSubmission()) << "nothing to compact";
    EXPECT_TRUE(error());
    EXPECT_EQ(composer.draft(), "/compact");

    // A queued message goes out in place of the draft, which stays as it is.
    composer.setDraft("typed");
    model.sendQueued("queued");
    EXPECT_EQ(composer.draft(), "typed");
    // The queued text stood in for the draft during sendQueued alone; afterwards the model reads
    // the composer's draft again.
    EXPECT_EQ(model.sendDraft(), "typed");
}

// The flag lives in the sending model but is cleared by a call on the conversations model. Without
// that link, a plain request meant for one chat would carry over into the next.
TEST_F(SendingModel, ANewChatClearsAPlainRequestLeftForTheNextSend) {
    model.setForceChatNextSend(true);
    conversations.newConversation();
    EXPECT_FALSE(model.forceChatNextSend());
}

TEST_F(SendingModel, ANewChatIsNamedAfterTheChatItLinks) {
    Conversation linked;
    linked.id = Uuid::random();
    linked.title = "Trip plans";
    chats.items() = {linked};
    // The link is replaced by the linked chat's title and the remaining words follow after a dot,
    // here without their question mark.
    EXPECT_EQ(model.initialConversationTitle("tessal://chat/" + linked.id.text() + " budget?"), "Trip plans · budget");
    // A title is a single line, so the line break becomes a space.
    EXPECT_EQ(model.initialConversationTitle("first\nsecond"), "first second");
}

TEST_F(SendingModel, CompactionNeedsAHistoryAndKeepsTheChatWhenItsSaveFails) {
    using Kind = TessalCompactionError::Kind;
    // Turns the thrown error into a value that can be compared, with nullopt for a prompt that was
    // accepted. The parse result is dereferenced unchecked, so the prompt has to be a compaction
    // command.
    const auto kindOf = [this](const std::string& prompt) -> std::optional<Kind> {
        try {
            model.prepareCompaction(*TessalConversationCompactionCommand::parse(prompt));
        } catch (const TessalCompactionError& error) {
            return error.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf("/compact"), Kind::noHistory) << "no chat selected";
    Conversation chat;
    chat.id = Uuid::random();
    chats.items() = {chat};
    chats.setSelectedID(chat.id);
    EXPECT_EQ(kindOf("/compact"), Kind::noHistory) << "an empty chat";
    // The chat is still empty, yet the size is what gets reported: the length of the added text is
    // checked before the history.
    EXPECT_EQ(kindOf("/compact " + std::string(1'501, 'f')), Kind::inputTooLarge);

    auto& stored = chats.items().front();
    stored.messages.push_back(ChatMessage::make(TessalChatMessageRole::user, "Plan the trip"));
    stored.messages.push_back(ChatMessage::make(TessalChatMessageRole::assistant, "Here is a plan."));
    EXPECT_EQ(kindOf("/compact"), std::nullopt);

    // An empty assistant message with a fresh activity, the placeholder a running compaction would
    // fill.
    ChatMessage reply(Uuid::random(), TessalChatMessageRole::assistant, std::string(), ResponseActivity(Date::now()));
    stored.messages.push_back(reply);
    const TessalResponseIdentity identity{Uuid::random(), chat.id, reply.id};
    // The run has not begun this identity, so the summary counts as belonging to a cancelled run
    // and must not reach the chat.
    EXPECT_THROW(model.saveCompaction("The summary.", identity, false), CancellationError) << "the run is not its own";

    run->begin(identity, std::nullopt);
    host.savesSucceed = false;
    try {
        model.saveCompaction("The summary.", identity, false);
        ADD_FAILURE() << "a failed save is reported";
    } catch (const TessalCompactionError& error) {
        EXPECT_EQ(error.kind(), Kind::saveFailed);
    }
    // A failed save takes back both changes, the compaction record and the reply's text; otherwise
    // the chat in memory would differ from the one on disk.
    EXPECT_FALSE(chats.items().front().compaction) << "the chat is as it was";
    EXPECT_EQ(chats.items().front().messages.back().content, "");

    host.savesSucceed = true;
    // The same identity is accepted again, so the failed save did not end the run. The spaces
    // around the summary are trimmed.
    model.saveCompaction("  The summary.  ", identity, false);
    ASSERT_TRUE(chats.items().front().compaction);
    EXPECT_EQ(chats.items().front().compaction->summary, "The summary.");
    // The compaction reaches through its own reply, so the command's turn is covered as well.
    EXPECT_EQ(chats.items().front().compaction->throughMessageID, reply.id);
}

}  // namespace
}  // namespace tessal::test
