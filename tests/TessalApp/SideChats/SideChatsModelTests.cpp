/*
 * Checks the side chats' model on its own, with counting fakes where the application would be. The
 * fixture connects the provider, creates a side chat and asks a question; the provider's worker
 * then blocks after "Hel", so a test can look at a half-written answer for as long as it needs.
 * From there the turn goes one of three ways: release() completes it as "Hello", release with a
 * text fails it, and a stop cancels the wait. Pieces of an answer show in the chat list after the
 * executor has been pumped. The fixture's objects hold references and pointers to one another, so
 * the order of their declaration is part of the setup.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ModelDomain/Development/DevelopmentStep.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Task.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalResponseWriter.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/FakeChatActionsHost.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/SideChats/TessalConversationWindowsModel.h"
#include "TessalApp/SideChats/TessalShownMessages.h"
#include "TessalApp/SideChats/TessalSideChatSession.h"
#include "TessalApp/SideChats/TessalSideChatsModel.h"
#include "TessalApp/Sidebar/TessalSidebarHost.h"
#include "TessalApp/Sidebar/TessalSidebarModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Transcript/TessalConversationMessagesModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/Gate.h"

// The side chats' model over a chat list, its saves and the error line of its own, and a
// stand-in of the application. A side chat answers through a provider that streams its first piece
// and holds the rest until the test lets it go, and the sidebar reads whether it works
// as the application wires it, through the side chats' model.

namespace tessal::test {
namespace {

// Carries out what the model asks of its application and counts the requests, so a test can tell a
// creation refused at the start from one that was made and taken back.
class FakeHost : public TessalSideChatsHost {
public:
    // The shared chat list, quit state and status lines the model takes beside this host;
    // the chats' saves and announcements are counted here.
    FakeHost() {
        // The filled hook is the save. It counts the attempt even when it is set to fail, and on
        // failure it puts up the error before returning false, the answer on which the model takes
        // a creation back. It captures this host, so the host has to stay where it was built.
        chatList.setSaves({{}, {}, [this] {
                               ++saves;
                               if (!savesSucceed) statusLines.setErrorMessage("The history could not be saved.");
                               return savesSucceed;
                           }});
        // The sender is a member of this host, so the connection ends with it.
        QObject::connect(&chatList, &TessalChatList::changed, [this] { ++chatsChanges; });
    }

    TessalChatList chatList;
    // The chat list's own vector, not a copy, and declared after the list because it is bound to
    // it. A change made through it raises no signal and asks for no save, so the counters show
    // just what the model itself triggers.
    std::vector<Conversation>& saved = chatList.items();
    TessalQuitState quit;
    TessalStatusLines statusLines;
    bool savesSucceed = true;
    int inserted = 0;
    int withdrawn = 0;
    int sidebarChanges = 0;
    int saves = 0;
    int chatsChanges = 0;

    std::optional<std::string> errorMessage() const {
        return statusLines.error() ? std::optional(statusLines.error()->message) : std::nullopt;
    }
    Conversation* conversation(const Uuid& id) { return chatList.edit(id); }
    // New chats go to the front, and the fixture's source() relies on that. Inserting moves the
    // chats behind, so pointers into the list don't survive it.
    void insertChatBeforeSave(const Conversation& chat) override {
        ++inserted;
        saved.insert(saved.begin(), chat);
    }
    // Takes an insertion back by id. The count goes up even if no chat matches, so a needless
    // withdrawal would show too.
    void withdrawChat(const Uuid& id) override {
        ++withdrawn;
        std::erase_if(saved, [&id](const Conversation& chat) { return chat.id == id; });
    }
    // The change works on a copy that is then set as a whole. This host accepts each change, so
    // the failures tested here come from the save and not from the sidebar.
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) override {
        ++sidebarChanges;
        SidebarOrganization changed = organization->sidebarOrganization();
        change(changed);
        organization->setSidebarOrganization(std::move(changed));
        return true;
    }
    // No chat counts as linked here, so what is added to a question comes from the source's
    // snapshot alone.
    std::optional<std::string> linkedChatContext(std::string_view, const Uuid&) const override { return std::nullopt; }

    // Not owned. The fixture's SetUp fills it in before any creation, as changeSidebarOrganization
    // uses it unchecked.
    TessalSidebarState* organization = nullptr;
};

// Answers no to each question and opens nothing, so the tests work on the sessions directly,
// without a window.
class NoWindowsHost : public TessalConversationWindowsHost {
public:
    bool isLiveResponse(const TessalNotificationResponseID&) const override { return false; }
    bool canOpenSideChatFrom(const Uuid&) const override { return false; }
    void selectChatWithProject(const Uuid&) override {}
    std::optional<Uuid> startSideChat(const Uuid&) override { return std::nullopt; }
    void closeSideChatWindow(const Uuid&) override {}
};

// The sidebar asks the side chats' model whether a chat answers, as the application does.
class AnsweringSidebarHost : public TessalSidebarHost {
public:
    // Keeps a reference, so the model must outlive this host; the fixture declares the model
    // first.
    explicit AnsweringSidebarHost(const TessalSideChatsModel& sideChats) : sideChats_(sideChats) {}
    bool historyIsWritable() const override { return true; }
    // Asks the model at each call and stores nothing, so the sidebar gets the state of the moment,
    // even from within a change signal.
    bool isSideChatAnswering(const Uuid& id) const override { return sideChats_.isSideChatGenerating(id); }
    void startNewChat() override {}
    void clearWorkspace() override {}
    void initializeAddedProjectFolders(const std::vector<std::filesystem::path>&) override {}

private:
    const TessalSideChatsModel& sideChats_;
};

// Streams "Hel", then waits until released (or fails) and ends with "lo"; a cancelled
// task stops the wait with the cancellation.
class HeldAnswerProvider : public ModelProvider {
public:
    // The flag and the failure are set together under the lock, so the worker cannot see one
    // without the other; the wake-up follows once the lock is free. The release lasts: later
    // questions don't wait either. Each call replaces the failure, so a plain release() clears an
    // earlier one.
    void release(std::optional<std::string> failure = std::nullopt) {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
            failure_ = std::move(failure);
        }
        changed_.notify_all();
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    std::vector<LocalModel> models() override { return {LocalModel{"qwen3"}}; }
    // Runs on a worker while the test reads the counters from its own thread, hence the locks. The
    // token handler is called with no lock held, so it can take its time without blocking
    // release() or lastQuestion().
    std::string chat(const std::string&, const std::vector<ChatMessage>& messages, const std::optional<std::string>&,
                     const TessalTokenHandler& onToken) override {
        {
            std::lock_guard lock(mutex_);
            ++requests_;
            lastQuestion_ = messages.empty() ? "" : messages.back().content;
        }
        onToken("Hel");
        std::unique_lock lock(mutex_);
        // The wait ends on release() or on a stop of the current task, and returns whether the
        // answer was released. False therefore means stopped while still held, and that becomes
        // the cancellation. Waiting with a stop token is what calls for condition_variable_any.
        const std::stop_token token = task::currentStopToken();
        if (!changed_.wait(lock, token, [this] { return released_; })) throw CancellationError();
        // Read before the unlock, as release() writes the failure under the same lock.
        if (failure_) throw Error(*failure_);
        lock.unlock();
        // The two pieces add up to the returned text, "Hel" and "lo" to "Hello", so the streamed
        // answer and the final one agree.
        onToken("lo");
        return "Hello";
    }
    LocalModel developmentModel(const std::string& model, bool, AgentEffort) override { return LocalModel{model}; }
    DevelopmentStep developmentStep(const std::string&, const std::vector<DevelopmentMessage>&, AgentEffort,
                                    DevelopmentMode) override {
        // The questions in these tests go through chat(); a development step would end as a
        // cancelled one.
        throw CancellationError();
    }
    // Returns a copy made under the lock, since the worker may be writing the next question.
    std::string lastQuestion() {
        std::lock_guard lock(mutex_);
        return lastQuestion_;
    }

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool released_ = false;
    std::optional<std::string> failure_;
    int requests_ = 0;
    std::string lastQuestion_;
};

// The members are public, not protected as in many fixtures, because the table of stops passes the
// fixture to lambdas as a SideChatsModel&. A test is a derived class and could not reach protected
// members through such a reference.
class SideChatsModel : public ::testing::Test {
public:
    void SetUp() override {
        ensureQtApplication();
        Conversation chat;
        chat.id = Uuid::random();
        chat.title = "Source";
        chat.mode = "Chat";
        chat.messages = {ChatMessage::make("user", "Plan the trip"), ChatMessage::make("assistant", "By train.")};
        // Put straight into the vector, so the source chat counts as neither a save nor an
        // announcement. It is also the selected chat, which leaves a new side chat unselected
        // until a test selects it.
        host.saved.push_back(chat);
        host.chatList.setSelectedID(chat.id);
        host.organization = &sidebarState;
        // Generating changes as the sidebar's view state sees them: with what the sidebar reads then.
        QObject::connect(&windows, &TessalConversationWindowsModel::generatingChanged, [this] {
            // Records what the sidebar reads while the signal is being delivered. A signal sent
            // before the state had changed would leave the old value here. Until create() has
            // returned there is no id to ask about, so nothing is recorded during a creation.
            if (sideChat) working.push_back(sidebar.isSidebarConversationActive(*sideChat));
        });
    }
    // The provider is released first, so a worker still held, for instance after a failed check,
    // can end. Then what still runs is stopped and waited for, and the queue is emptied before the
    // members it works on are destroyed.
    void TearDown() override {
        provider->release();
        for (const auto& handle : model.stopSideChatsForShutdown())
            executor->runUntil([&handle] { return handle.isDone(); });
        executor->runUntilIdle();
    }

    // The last chat is the source, however many side chats a test creates, since those are
    // inserted at the front.
    const Uuid& source() const { return host.saved.back().id; }
    // A connected built-in engine with the model installed and chosen by hand.
    void connect() {
        selection.useClient(provider);
        selection.useModel("qwen3");
        selection.setAutomaticModelSelection(false);
    }
    // Returns null when the creation is refused, and sideChat is then empty as well. A second call
    // points sideChat at the newer chat, so chat() and answer() follow the latest one. The session
    // belongs to the windows model.
    TessalSideChatSession* create() {
        connect();
        sideChat = model.newSideChat(source());
        return sideChat ? windows.session(*sideChat) : nullptr;
    }
    // Sends a question and waits until its first piece is in the side chat's answer.
    void ask(TessalSideChatSession* session, const std::string& question) {
        // A failed ASSERT leaves this helper and not the calling test. The wait is for exactly
        // "Hel", so a question has to be asked before the provider is released: afterwards "lo"
        // follows at once and the wait could miss the moment.
        session->setDraft(question);
        ASSERT_TRUE(session->canSend());
        session->send();
        ASSERT_TRUE(session->isGenerating());
        executor->runUntil([this] { return answer() && answer()->content == "Hel"; });
    }
    // Looked up at each call, because a creation moves the chats within the list.
    Conversation* chat() { return sideChat ? host.conversation(*sideChat) : nullptr; }
    // Null until the last message is the assistant's, so a wait can poll it from before the answer
    // exists.
    const ChatMessage* answer() {
        auto* found = chat();
        return found && !found->messages.empty() && found->messages.back().role == "assistant" ? &found->messages.back()
                                                                                               : nullptr;
    }

    Trace trace = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    std::shared_ptr<HeldAnswerProvider> provider = std::make_shared<HeldAnswerProvider>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    TracedModelSelection selection{trace};
    TessalSidebarState sidebarState;
    TessalComposerModel composer{defaults};
    TessalComposerAttachmentState attachments;
    TessalWorkspaceState workspace{defaults};
    TessalAgentToolsModel computerWork;
    TessalScheduledTasksModel scheduledTasks;
    TessalAppNavigationState navigation;
    FakeChatActionsHost actionsHost{sidebarState};
    // Works on the chat list, quit state and status lines of its own host, not on those of the
    // FakeHost below. Quitting or an error there does not reach the side chats' model, and the
    // other way round.
    TessalChatActionsState actions{
        actionsHost,
        {executor, run, defaults, &actionsHost.chatList, &actionsHost.quit, &actionsHost.statusLines, &sidebarState,
         &composer, &attachments, &workspace, &computerWork, &scheduledTasks, &navigation}};
    // The chat menus' changes, as the side chats ask for them.
    QSignalSpy menuChanges{&actions, &TessalChatActionsState::menuChanged};
    FakeHost host;
    // The selected chat's rows: none here.
    TessalConversationMessagesModel selectedMessages{
        {[]() -> const std::vector<ChatMessage>* { return nullptr; }, [](const ChatMessage&) { return false; },
         [executor = executor](std::function<void()> work) { executor->post(std::move(work)); },
         [](const ChatMessage&) { return std::vector<std::string>{}; }}};
    NoWindowsHost windowsHost;
    // No window opens in the main one here: the windows take no chats' model.
    TessalConversationWindowsModel windows{windowsHost, {executor, &host.chatList, nullptr, &actions, &selection}};
    // The next objects are a chain: the writer takes the shown messages, the model takes the
    // writer, and the sidebar's host takes the model. Members are constructed in the order of
    // declaration, so none of them can move above what it points to.
    TessalShownMessages shown{{&host.chatList, &selectedMessages, &windows}};
    TessalResponseWriter writer{{&host.chatList, &shown}};
    TessalSideChatsModel model{host,
                               {executor, run, &host.chatList, &host.quit, &host.statusLines, &selection, &sidebarState,
                                &composer, &computerWork, &windows, &selectedMessages, &actions, &writer}};
    AnsweringSidebarHost sidebarHost{model};
    // The sidebar reads only whether a chat works; none of its chats is selected.
    TessalChatList sidebarChats;
    // Separate from host.quit, so a test that begins the quit there does it for the side chats and
    // not for the sidebar.
    TessalQuitState quitState;
    TessalSidebarModel sidebar{sidebarHost,
                               {executor, &sidebarState, nullptr, nullptr, run, &computerWork, &scheduledTasks, nullptr,
                                &sidebarChats, &quitState}};
    // Empty until create() succeeds, and empty again after a creation that was refused.
    std::optional<Uuid> sideChat;
    // What the sidebar read at each of the windows' generating changes.
    std::vector<bool> working;
};

// The three sources differ in what else stands in the way, yet the message is the same: the
// missing connection is reported ahead of a chat that is gone and ahead of the quit.
TEST_F(SideChatsModel, ACreationWithoutAConnectedModelIsRefusedBeforeItChangesAnything) {
    selection.setIsConnected(false);
    struct Row {
        const char* name;
        std::function<Uuid()> source;
    };
    const Row rows[] = {
        {"a held chat", [&] { return host.saved.front().id; }},
        {"a chat that is gone", [] { return Uuid::random(); }},
        {"while quitting",
         [&] {
             host.quit.beginQuit();
             return host.saved.front().id;
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so the message left by the row before cannot pass for this one's.
        host.statusLines.setError(std::nullopt);
        // Called before the gate is asked, because the last row's function also begins the quit.
        // Nothing undoes that, so the row stands at the end.
        const Uuid source = row.source();
        EXPECT_FALSE(model.canCreateSideChat(source));
        EXPECT_FALSE(model.newSideChat(source));
        EXPECT_EQ(host.errorMessage(), std::optional<std::string>("Connect a model before starting a side chat."));
        EXPECT_EQ(host.saved.size(), 1u);
        // None of the counts can be negative, so a sum of zero means that each is zero: no
        // insertion, no sidebar change and no attempt to save.
        EXPECT_EQ(host.inserted + host.sidebarChanges + host.saves, 0);
    }
}

TEST_F(SideChatsModel, ACreatedSideChatIsSavedFirstWithASnapshotOfItsSourceAndASession) {
    // The organization is a value: it is copied, changed and set back. The source goes into a
    // folder so that the new chat has somewhere to follow it.
    SidebarOrganization organization = sidebarState.sidebarOrganization();
    organization.registerConversation(source());
    const Uuid folder = organization.createFolder("Travel");
    organization.move(SidebarItem::conversation(source()), folder);
    sidebarState.setSidebarOrganization(organization);

    connect();
    ASSERT_TRUE(model.canCreateSideChat(source()));
    auto* session = create();
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(host.saved.front().id, *sideChat) << "a new chat goes first";
    EXPECT_EQ(host.saved.front().title, "Side chat · Source");
    EXPECT_EQ(host.saved.front().mode, "Chat");
    // One save and one announcement for the whole creation, although it touches both the list and
    // the sidebar.
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.chatsChanges, 1);
    EXPECT_EQ(sidebarState.sidebarOrganization().folderID(SidebarItem::conversation(*sideChat)), folder)
        << "beside its source";
    EXPECT_EQ(model.sessionCount(), 1);
    EXPECT_EQ(session->sourceTitle(), "Source");
    EXPECT_EQ(session->configuration().model, "qwen3");
    // The snapshot is taken from the source's messages as role and text, with an empty line
    // between two messages.
    EXPECT_NE(session->context().snapshot.find("user: Plan the trip\n\nassistant: By train."), std::string::npos);
    EXPECT_FALSE(session->isGenerating());
    EXPECT_FALSE(host.errorMessage());
}

// The save is attempted with the chat already in the list, so its failure has to undo the
// insertion, once, and bring back the sidebar. The list is not announced at all, so no view gets
// to know a chat that is about to vanish. The save's own error stays on the line.
TEST_F(SideChatsModel, ASideChatThatCannotBeSavedIsTakenBackWithTheSidebarAsItWas) {
    const SidebarOrganization before = sidebarState.sidebarOrganization();
    host.savesSucceed = false;
    EXPECT_EQ(create(), nullptr);
    EXPECT_FALSE(sideChat);
    EXPECT_EQ(host.withdrawn, 1);
    EXPECT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(sidebarState.sidebarOrganization(), before);
    EXPECT_EQ(model.sessionCount(), 0);
    EXPECT_EQ(host.chatsChanges, 0);
    EXPECT_EQ(host.errorMessage(), std::optional<std::string>("The history could not be saved."));
}

TEST_F(SideChatsModel, AnAnswerStreamsIntoItsMessageAndTheSidebarShowsItWorkingUntilItEnds) {
    auto* session = create();
    ASSERT_NE(session, nullptr);
    const int savesBefore = host.saves;
    // Signals still queued from the creation are delivered first and then cleared away, so the
    // count at the end belongs to this turn alone.
    QCoreApplication::processEvents();
    menuChanges.clear();
    ask(session, "  And the hotel?  ");
    QCoreApplication::processEvents();
    // The draft is trimmed, and the source's snapshot follows after an empty line. The provider
    // gets both in one message, while the stored question holds just the typed words.
    EXPECT_TRUE(provider->lastQuestion().starts_with("And the hotel?\n\n")) << provider->lastQuestion();
    EXPECT_NE(provider->lastQuestion().find("assistant: By train."), std::string::npos)
        << "the first question takes the source's snapshot along";
    ASSERT_EQ(chat()->messages.size(), 2u) << "the question and the answer being written";
    EXPECT_EQ(chat()->messages[0].content, "And the hotel?");
    // Two saves make up a turn: one for the question before the request, one for the answer at its
    // end. The pieces in between are not saved one by one.
    EXPECT_EQ(host.saves, savesBefore + 1) << "the question is saved before it is sent";
    EXPECT_TRUE(session->draft().empty());
    EXPECT_TRUE(model.isSideChatGenerating(*sideChat));
    EXPECT_TRUE(model.isSideChatResponseLive(*sideChat, answer()->id));
    EXPECT_FALSE(session->canSend()) << "one answer at a time";
    // A single entry so far: the start was signalled once, and the arrival of "Hel" brought no
    // further change.
    EXPECT_EQ(working, std::vector<bool>{true});
    EXPECT_FALSE(sidebar.isSidebarConversationActive(source()));

    // Lets the worker add "lo" and return. The session stays busy until the executor has run the
    // end of the turn.
    provider->release();
    executor->runUntil([session] { return !session->isGenerating(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(answer()->content, "Hello");
    ASSERT_TRUE(answer()->activity);
    EXPECT_EQ(answer()->activity->state(), ResponseActivity::State::completed);
    EXPECT_EQ(host.saves, savesBefore + 2) << "the answer is saved when it ends";
    EXPECT_FALSE(model.isSideChatGenerating(*sideChat));
    EXPECT_FALSE(model.isSideChatResponseLive(*sideChat, answer()->id));
    EXPECT_EQ(working, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sidebar.isSidebarConversationActive(*sideChat));
    EXPECT_GE(menuChanges.count(), 2) << "the chat menus' gates are asked again at both ends";
    EXPECT_TRUE(session->errorMessageText().isEmpty());
}

TEST_F(SideChatsModel, StoppingEndsTheAnswerAtOnceAndKeepsWhatHadStreamed) {
    struct Row {
        const char* name;
        std::function<std::vector<TessalRunHandle>(SideChatsModel&)> stop;
        int sessionsAfter;
    };
    // Closing the window hands back no handle, so its worker is left to the drain below; quitting
    // returns the handles to wait on.
    const Row rows[] = {
        {"the window closes",
         [](SideChatsModel& test) {
             test.model.closeSideChatWindow(*test.sideChat);
             return std::vector<TessalRunHandle>{};
         },
         1},
        {"Tessal quits", [](SideChatsModel& test) { return test.model.stopSideChatsForShutdown(); }, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row creates another side chat, so the record starts empty again. That is also why
        // two sessions are counted at the end.
        working.clear();
        auto* session = create();
        ASSERT_NE(session, nullptr);
        // The provider is not released in this test, so the worker can leave its wait through the
        // cancellation alone.
        ask(session, "And the hotel?");

        const auto handles = row.stop(*this);
        EXPECT_FALSE(session->isGenerating()) << "no wait for the worker";
        EXPECT_FALSE(model.isSideChatGenerating(*sideChat));
        // Read before the executor is pumped again: the stop itself has to signal the end, without
        // help from the worker.
        EXPECT_EQ(working, (std::vector<bool>{true, false}));
        EXPECT_FALSE(sidebar.isSidebarConversationActive(*sideChat));
        EXPECT_EQ(answer()->content, "Hel");
        ASSERT_TRUE(answer()->activity);
        EXPECT_EQ(answer()->activity->state(), ResponseActivity::State::stopped);
        EXPECT_EQ(windows.session(*sideChat), session) << "the session stays for the next window";

        for (const auto& handle : handles) executor->runUntil([&handle] { return handle.isDone(); });
        executor->runUntilIdle();
        // By now the worker has ended and its posted work has run. The text and the state must be
        // those of the stop, so nothing it left behind was taken in.
        EXPECT_EQ(answer()->content, "Hel") << "nothing arrives after the stop";
        EXPECT_EQ(answer()->activity->state(), ResponseActivity::State::stopped);
        EXPECT_TRUE(model.stopSideChatsForShutdown().empty()) << "nothing left running";
    }
    EXPECT_EQ(model.sessionCount(), 2);
}

// The provider throws after its first piece, so the turn ends as failed with an error on the
// session. There is no unsaved answer, as that is for a save that was refused, and here the save
// succeeds.
TEST_F(SideChatsModel, AFailedAnswerEndsWithItsErrorAndTheSidebarStopsWorking) {
    auto* session = create();
    ASSERT_NE(session, nullptr);
    ask(session, "And the hotel?");
    provider->release("The connection was refused.");
    executor->runUntil([session] { return !session->isGenerating(); });
    ASSERT_TRUE(answer()->activity);
    EXPECT_EQ(answer()->activity->state(), ResponseActivity::State::failed);
    EXPECT_FALSE(session->errorMessageText().isEmpty());
    EXPECT_FALSE(session->hasUnsavedAnswer());
    EXPECT_EQ(working, (std::vector<bool>{true, false}));
    EXPECT_FALSE(sidebar.isSidebarConversationActive(*sideChat));
}

// A side chat that cannot send says why, under its field and as its send button's
// description: every reason of its gate, from a side chat that can send, and nothing once
// undone or while its own answer runs (its button stops that answer).
TEST_F(SideChatsModel, EveryReasonOfASideChatsGateSaysWhy) {
    auto* session = create();
    ASSERT_NE(session, nullptr);
    // The starting point of each row: a draft, an idle session and an open gate. A row closes the
    // gate for one reason and opens it again, so the refusal can be put down to that row.
    session->setDraft("Hello");
    ASSERT_TRUE(session->canSend());
    ASSERT_EQ(session->whyNoSend(), QString());
    // Copied, as the rows use the id long after this call.
    const Uuid other = source();
    Gate settled;
    // Set by the worker of the stopped task and read by the test's thread.
    std::atomic<bool> started{false}, ended{false};
    const auto beginReply = [&](const Uuid& chat) { run->begin({Uuid::random(), chat, Uuid::random()}, std::nullopt); };
    // The run is completed by the generation of its active response, so this must follow a
    // beginReply that has not been ended yet.
    const auto endReply = [&] { run->complete(run->activeResponse()->generationID); };
    const auto select = [&](std::optional<Uuid> id) { host.chatList.setSelectedID(id); };
    using Reason = TessalSendRefusalReason;
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        Reason reason;
        std::string sentence;
    };
    // Several rows come in near pairs. A reply that belongs to the side chat itself gives
    // "answering", while another chat's reply counts once the side chat is the selected one and
    // gives "busy". Likewise computer work refuses through a goal that came from this chat, or
    // through being active while the chat is selected. Rows that select the side chat select the
    // source again when undone.
    const Row rows[] = {
        {"archived",
         [&] {
             auto organization = sidebarState.sidebarOrganization();
             organization.archiveConversations({*sideChat});
             sidebarState.setSidebarOrganization(std::move(organization));
         },
         [&] {
             auto organization = sidebarState.sidebarOrganization();
             organization.restoreConversation(*sideChat);
             sidebarState.setSidebarOrganization(std::move(organization));
         },
         Reason::chatArchived, "This chat is archived. Restore it to continue here."},
        {"answering in the main window", [&] { beginReply(*sideChat); }, endReply, Reason::answeringInMainWindow,
         "This chat is answering in the main window. Send here once the reply has finished."},
        {"a goal of computer work from it",
         [&] {
             computerWork.setPendingAgentGoal(PendingAgentGoal{Uuid::random(), "Tidy", "balanced", *sideChat, {}});
         },
         [&] { computerWork.setPendingAgentGoal(std::nullopt); }, Reason::computerWork,
         "Computer work is running. Wait for it to finish, or stop it, to send."},
        {"busy in the main window",
         [&] {
             select(*sideChat);
             beginReply(other);
         },
         [&] {
             endReply();
             select(other);
         },
         Reason::busyInMainWindow, "This chat is busy in the main window. Send here once it has finished."},
        {"computer work in the main window",
         [&] {
             select(*sideChat);
             computerWork.setComputerWorkActive(true);
         },
         [&] {
             computerWork.setComputerWorkActive(false);
             select(other);
         },
         Reason::computerWork, "Computer work is running. Wait for it to finish, or stop it, to send."},
        {"a stopped task settles in the main window",
         [&] {
             select(*sideChat);
             const TessalResponseIdentity identity{Uuid::random(), other, Uuid::random()};
             run->begin(identity, std::nullopt);
             // Makes a task that is stopped but not over. The work reports that it has started and
             // then blocks on the gate; waiting for that report makes sure the stop meets a
             // running task. With the gate shut the run stays in its stopping state for as long as
             // the row is checked.
             run->start(identity,
                        TessalForegroundRunRoute::steerableDevelopment(std::make_shared<TessalForegroundSteering>()),
                        [&] {
                            started = true;
                            settled.wait();
                            ended = true;
                        });
             run->beginDevelopment(identity);
             executor->runUntil([&] { return started.load(); });
             ASSERT_TRUE(run->stop(nullptr, nullptr));
         },
         [&] {
             // The gate opens first, or the wait would have no end. Both conditions are needed:
             // the work has returned, and the run has taken note of it on the executor.
             settled.open();
             executor->runUntil([&] { return ended.load() && !run->isStoppingDevelopment(); });
             select(other);
         },
         Reason::stoppingTask, "Stopping the development task and its commands…"},
        {"a queued message edited in the main window",
         [&] {
             select(*sideChat);
             composer.beginQueuedMessageEdit({Uuid::random(), "queued"});
         },
         [&] {
             composer.cancelQueuedMessageEdit();
             select(other);
         },
         Reason::queuedEditInMainWindow,
         "A queued message of this chat is being edited in the main window. Save or cancel the edit to send here."},
        {"moved to Work", [&] { chat()->mode = "Agent"; }, [&] { chat()->mode = "Chat"; }, Reason::notAChat,
         "This chat continues in Work. Open it in the main window to continue."},
        {"queued messages",
         [&] {
             // The messages are set on the record itself. A side chat sends nothing past messages
             // that already wait for their turn.
             chat()->queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
         },
         [&] { chat()->queuedMessages.reset(); }, Reason::queuedMessages,
         "This chat has queued messages in the main window. Send or remove them there first."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.arrange();
        // The reason comes from the model and the sentence from the session. Checking both ties
        // the words under the field to the gate that really refused.
        const auto refusal = model.sideChatSendRefusal(*sideChat);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason, row.reason);
        EXPECT_FALSE(session->canSend());
        EXPECT_EQ(session->whyNoSend().toStdString(), row.sentence);
        row.undo();
        // Shows that the undo was complete, which also keeps one row's obstacle out of the next.
        EXPECT_TRUE(session->canSend());
        EXPECT_EQ(session->whyNoSend(), QString());
    }
    ASSERT_TRUE(model.sideChatSendRefusal(Uuid::random()));
    EXPECT_EQ(model.sideChatSendRefusal(Uuid::random())->reason, Reason::chatUnavailable) << "no session";

    // Its own answer runs: the button stops it, and says nothing against a send.
    ask(session, "Hello");
    // The one case where sending is closed without a sentence: the button serves to stop the
    // running answer, so there is nothing to explain.
    EXPECT_FALSE(session->canSend());
    EXPECT_EQ(session->whyNoSend(), QString());
    provider->release();
    executor->runUntil([&] { return !session->isGenerating(); });

    // The words follow a change of language.
    session->setDraft("Again");
    chat()->mode = "Agent";
    // The spy starts with the refusal already in place, so what it counts comes with the change of
    // language.
    QSignalSpy told(session, &TessalSideChatSession::whyNoSendChanged);
    auto turkish = UserDefaults::inMemory();
    turkish->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(turkish);
    TessalLanguageChanges::instance().announce();
    EXPECT_GE(told.count(), 1);
    EXPECT_EQ(session->whyNoSend(),
              QString::fromUtf8("Bu sohbet Çalışma modunda sürüyor. Sürdürmek için ana pencerede açın."));
    // The standard defaults are shared by the whole process; without this the English sentence at
    // the end would not be found.
    UserDefaults::setStandard(nullptr);
    // Back to a chat that could send, so the quit is the one reason left. It comes last, as
    // nothing here takes it back.
    chat()->mode = "Chat";

    host.quit.beginQuit();
    EXPECT_EQ(model.sideChatSendRefusal(*sideChat)->reason, Reason::quitting);
    EXPECT_EQ(session->whyNoSend().toStdString(), "Tessal is quitting. Nothing more is sent.");
}

}  // namespace
}  // namespace tessal::test
