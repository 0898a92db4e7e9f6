#include <gtest/gtest.h>

#include <QSignalSpy>
#include <functional>
#include <unordered_set>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalConversationsModel.h"
#include "TessalApp/Conversations/TessalHistorySaves.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

// The chats' view operations over a chat list and a quit state of their own and a
// stand-in of the application: a selection the model changes through the host, and the
// gates of other features.

namespace tessal::test {
namespace {

class FakeConversationsHost : public TessalConversationsHost, public TessalHistorySavesHost {
public:
    // The shared chat list and quit state the model takes beside this host; the chats'
    // saves are counted here.
    FakeConversationsHost() {
        chatList.setSaves({{}, {}, [this] {
                               ++saves;
                               return savesSucceed;
                           }});
        QObject::connect(&chatList, &TessalChatList::changed, [this] { ++announced; });
    }

    TessalChatList chatList;
    std::vector<Conversation>& conversations = chatList.items();
    TessalQuitState quit;
    TessalScheduledRunState scheduledRun;
    bool savesSucceed = true;
    int saves = 0;
    int announced = 0;
    std::unordered_set<Uuid> answering;
    std::vector<std::string> calls;

    void setSelectedChatID(std::optional<Uuid> id) override { chatList.setSelectedID(id); }
    void selectChatWithProject(const Uuid& id) override {
        chatList.setSelectedID(id);
        calls.push_back("select " + id.text());
    }
    void leaveForegroundChat() override { calls.push_back("leave"); }
    bool isSideChatAnswering(const Uuid& id) const override { return answering.contains(id); }
    bool isImportingAttachments() const override { return false; }
    bool selectedProjectBindingMatches() const override { return true; }
    bool selectedProjectSourceFolderIsAttached() const override { return true; }
    bool canQueueFollowUp() const override { return true; }
    void historyWritten() override {}
};

class ConversationsModel : public ::testing::Test {
protected:
    void SetUp() override {
        ensureQtApplication();
        for (const auto* mode : {"Chat", "Agent"}) {
            Conversation chat;
            chat.id = Uuid::random();
            chat.title = mode;
            chat.mode = mode;
            chat.updatedAt = Date::now();
            chat.messages = {ChatMessage::make("user", "Hello")};
            host.conversations.push_back(chat);
            sidebar.registerConversation(chat.id);
        }
    }

    const Uuid& chatID(std::size_t index) const { return host.conversations[index].id; }
    // A project open in the workspace, as a chosen folder's load leaves it; or, with
    // `opened` false, a project chosen whose folder is not open (yet).
    void openProject(bool opened = true) {
        const auto root = folder / "project";
        std::filesystem::create_directories(root);
        const auto canonical = std::filesystem::canonical(root);
        workspace.setWorkspaceURL(canonical);
        workspace.developmentWorkspace = opened ? std::make_shared<DevelopmentWorkspace>(canonical) : nullptr;
        emit workspace.developmentWorkspaceChanged();
    }
    void closeProject() {
        workspace.setWorkspaceURL(std::nullopt);
        workspace.developmentWorkspace = nullptr;
        emit workspace.developmentWorkspaceChanged();
    }

    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    FakeConversationsHost host;
    TemporaryDirectory folder;
    TessalStatusLines historyErrors;
    TessalHistorySaves history{
        host,
        {executor, std::make_shared<ManualSleeper>(), TessalConversationHistoryStore{folder / "conversations.json"},
         &host.chatList, &host.quit, &historyErrors}};
    TessalAppNavigationState navigation;
    TessalStatusLines statusLines;
    TessalSidebarState sidebar;
    TessalComposerModel composer{defaults};
    TessalComposerAttachmentState attachments;
    TessalWorkspaceState workspace{defaults};
    TessalAgentToolsModel computerWork;
    TessalVoiceModel voice;
    TessalModelSelectionModel modelSelection;
    TessalModelDownloads modelDownloads;
    TessalConversationsModel::Collaborators collaborators(TessalQuitState* quit) {
        return {executor,        run,
                &host.chatList,  quit,
                &history,        nullptr,
                nullptr,         &navigation,
                &statusLines,    &sidebar,
                &composer,       &attachments,
                &workspace,      &computerWork,
                &voice,          &modelSelection,
                &modelDownloads, &host.scheduledRun};
    }
    TessalConversationsModel model{host, collaborators(&host.quit)};
};

TEST_F(ConversationsModel, ANewChatLeavesTheSelectedOneWithAnEmptyComposerInAgent) {
    openProject();
    host.chatList.setSelectedID(chatID(0));
    composer.setMode(ComposerMode::chat);
    composer.setDraft("Unsent");
    statusLines.setStatus("Working");
    navigation.setDestination(TessalAppDestination::settings);
    QSignalSpy started(&model, &TessalConversationsModel::newChatStarted);

    model.newConversation();

    EXPECT_EQ(host.chatList.selectedID(), std::nullopt);
    EXPECT_EQ(composer.draft(), "");
    EXPECT_EQ(composer.mode(), ComposerMode::agent);
    EXPECT_EQ(statusLines.status(), std::nullopt);
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(navigation.destination(), TessalAppDestination::workspace);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"leave"}));
}

// A new chat opens where its first message can go: Work on a project, else Chat, which
// needs none. A project opened on the unsent chat brings Work back; a mode chosen or a chat
// selected keeps what the user has.
TEST_F(ConversationsModel, ANewChatOpensWhereAFirstMessageCanGo) {
    struct Row {
        const char* what;
        std::function<void()> before;
        ComposerMode opens;
        std::function<void()> after;
        ComposerMode then;
    };
    const auto none = [] {};
    const Row rows[] = {
        {"no project", none, ComposerMode::chat, none, ComposerMode::chat},
        {"no project, from Work", [this] { composer.setMode(ComposerMode::agent); }, ComposerMode::chat, none,
         ComposerMode::chat},
        {"a project open", [this] { openProject(); }, ComposerMode::agent, none, ComposerMode::agent},
        {"a project chosen, not open yet", [this] { openProject(false); }, ComposerMode::agent, none,
         ComposerMode::agent},
        {"no project, then one opened", none, ComposerMode::chat, [this] { openProject(); }, ComposerMode::agent},
        {"no project, Chat chosen, then a project opened", none, ComposerMode::chat,
         [this] {
             model.selectComposerMode(ComposerMode::chat);
             openProject();
         },
         ComposerMode::chat},
        {"no project, a saved chat selected, then a project opened", none, ComposerMode::chat,
         [this] {
             host.chatList.setSelectedID(chatID(0));
             openProject();
         },
         ComposerMode::chat},
        {"no project, Work chosen, then a project closed", none, ComposerMode::chat,
         [this] {
             model.selectComposerMode(ComposerMode::agent);
             closeProject();
         },
         ComposerMode::agent},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        closeProject();
        host.chatList.setSelectedID(chatID(1));
        row.before();
        model.newConversation();
        EXPECT_EQ(composer.mode(), row.opens);
        row.after();
        EXPECT_EQ(composer.mode(), row.then);
    }
}

TEST_F(ConversationsModel, NothingChangesWhileQuitting) {
    host.chatList.setSelectedID(chatID(0));
    composer.setDraft("Unsent");
    host.quit.beginQuit();

    model.newConversation();
    EXPECT_FALSE(model.canSelectComposerMode(QStringLiteral("Chat")));
    EXPECT_FALSE(model.canOpenSideChatInMain(chatID(1)));

    EXPECT_EQ(host.chatList.selectedID(), chatID(0));
    EXPECT_EQ(composer.draft(), "Unsent");
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ConversationsModel, AChatWithAMessageKeepsTheSideOfItsSavedMode) {
    struct Row {
        const char* name;
        std::optional<std::size_t> selected;
        const char* mode;
        bool selectable;
    };
    const Row rows[] = {
        {"a new chat takes Chat", std::nullopt, "Chat", true}, {"a new chat takes Agent", std::nullopt, "Agent", true},
        {"a Chat chat keeps Chat", 0, "Chat", true},           {"a Chat chat refuses Agent", 0, "Agent", false},
        {"an Agent chat refuses Chat", 1, "Chat", false},      {"an Agent chat takes Agent", 1, "Agent", true},
        {"an unknown mode", std::nullopt, "Bogus", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        host.chatList.setSelectedID(row.selected ? std::optional(chatID(*row.selected)) : std::nullopt);
        composer.setMode(ComposerMode::agent);
        EXPECT_EQ(model.isConversationModeLocked(), row.selected.has_value());
        EXPECT_EQ(model.canSelectComposerMode(QString::fromUtf8(row.mode)), row.selectable);
        composer.setMode(std::string_view(row.mode) == "Chat" ? ComposerMode::agent : ComposerMode::chat);
        const auto before = composer.mode();
        EXPECT_EQ(model.selectComposerMode(QString::fromUtf8(row.mode)), row.selectable);
        if (!row.selectable) EXPECT_EQ(composer.mode(), before);
    }
    // A scheduled run holds the mode.
    host.chatList.setSelectedID(std::nullopt);
    host.scheduledRun.setRunning(true);
    EXPECT_FALSE(model.canSelectComposerMode(ComposerMode::chat));
    EXPECT_FALSE(model.canTransitionForegroundConversation());
}

TEST_F(ConversationsModel, TheModeChangesOnlyWhenNothingHoldsIt) {
    composer.setMode(ComposerMode::chat);
    struct Row {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const Row rows[] = {
        {"a scheduled run", [this] { host.scheduledRun.setRunning(true); },
         [this] { host.scheduledRun.setRunning(false); }},
        {"a reply runs",
         [this] {
             run->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
         },
         [this] { run->complete(run->activeResponse()->generationID); }},
        {"a chat saved in Chat", [this] { host.chatList.setSelectedID(chatID(0)); },
         [this] { host.chatList.setSelectedID(std::nullopt); }},
        {"a queued message is edited",
         [this] {
             composer.beginQueuedMessageEdit({Uuid::random(), "queued"});
         },
         [this] { composer.cancelQueuedMessageEdit(); }},
    };
    {
        TessalQuitState quitting;
        quitting.beginQuit();
        TessalConversationsModel whileQuitting{host, collaborators(&quitting)};
        EXPECT_FALSE(whileQuitting.canSelectComposerMode(QStringLiteral("Agent"))) << "quitting";
        EXPECT_FALSE(whileQuitting.selectComposerMode(QStringLiteral("Agent"))) << "quitting";
        EXPECT_EQ(composer.mode(), ComposerMode::chat) << "quitting";
    }
    for (const auto& row : rows) {
        row.block();
        EXPECT_FALSE(model.canSelectComposerMode(QStringLiteral("Agent"))) << row.name;
        EXPECT_FALSE(model.selectComposerMode(QStringLiteral("Agent"))) << row.name;
        EXPECT_EQ(composer.mode(), ComposerMode::chat) << row.name;
        row.unblock();
    }
    EXPECT_FALSE(model.selectComposerMode(QStringLiteral("Work"))) << "not a mode";
    EXPECT_TRUE(model.selectComposerMode(QStringLiteral("Agent")));
    EXPECT_EQ(composer.mode(), ComposerMode::agent);
}

// The announced gates follow their inputs among the model's own collaborators, with no
// application around them: each change announces the new value, and undoing it the old.
TEST_F(ConversationsModel, TheAnnouncedGatesFollowEachInputByThemselves) {
    struct Row {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
    };
    const Row rows[] = {
        {"a reply runs",
         [this] {
             run->begin({Uuid::random(), Uuid::random(), Uuid::random()}, std::nullopt);
         },
         [this] { run->complete(run->activeResponse()->generationID); }},
        {"computer work runs", [this] { computerWork.setComputerWorkActive(true); },
         [this] { computerWork.setComputerWorkActive(false); }},
        {"controls are planned", [this] { computerWork.setPlanningControls(true); },
         [this] { computerWork.setPlanningControls(false); }},
        {"a queued message is edited",
         [this] {
             composer.beginQueuedMessageEdit({Uuid::random(), "queued"});
         },
         [this] { composer.cancelQueuedMessageEdit(); }},
        {"a chat saved in Chat", [this] { host.chatList.setSelectedID(chatID(0)); },
         [this] { host.chatList.setSelectedID(std::nullopt); }},
    };
    const QVariantMap open{{"Chat", true}, {"Agent", true}};
    ASSERT_EQ(model.announcedSelectableModes(), open);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QSignalSpy changes(&model, &TessalConversationsModel::selectableModesChanged);
        row.block();
        EXPECT_EQ(changes.count(), 1);
        EXPECT_NE(model.announcedSelectableModes(), open);
        row.unblock();
        EXPECT_EQ(changes.count(), 2);
        EXPECT_EQ(model.announcedSelectableModes(), open);
    }
    QSignalSpy locked(&model, &TessalConversationsModel::modeLockedChanged);
    host.chatList.setSelectedID(chatID(1));
    EXPECT_TRUE(model.announcedModeLocked());
    EXPECT_EQ(locked.count(), 1);
    QSignalSpy quitting(&model, &TessalConversationsModel::selectableModesChanged);
    host.quit.beginQuit();
    EXPECT_EQ(quitting.count(), 1);
    EXPECT_EQ(model.announcedSelectableModes(), (QVariantMap{{"Chat", false}, {"Agent", false}}));
}

// Whoever asks these gates for a value of its own hears each change of their inputs.
TEST_F(ConversationsModel, EachInputOfTheGatesIsTold) {
    const std::vector<std::pair<const char*, std::function<void()>>> inputs = {
        {"the chats", [this] { host.chatList.announce(); }},
        {"the selection", [this] { host.chatList.setSelectedID(chatID(0)); }},
        {"a keystroke", [this] { composer.setDraft("H"); }},
        {"the attachments", [this] { attachments.setImagesLoading(true); }},
        {"the workspace", [this] { workspace.setLoadingWorkspace(true); }},
        {"the sidebar", [this] { emit sidebar.changed(); }},
        {"the model selection", [this] { emit modelSelection.changed(); }},
        {"the transfers", [this] { emit modelDownloads.activeChanged(); }},
        {"the computer work", [this] { computerWork.setComputerWorkActive(true); }},
        {"the run",
         [this] {
             run->begin({Uuid::random(), chatID(0), Uuid::random()}, std::nullopt);
         }},
        {"the quit", [this] { host.quit.beginQuit(); }},
    };
    for (const auto& [name, change] : inputs) {
        QSignalSpy told(&model, &TessalConversationsModel::gateInputChanged);
        change();
        EXPECT_GE(told.count(), 1) << name;
    }
    run->complete(run->activeResponse()->generationID);
}

TEST_F(ConversationsModel, AnotherChatOpensInTheMainWindowOnlyWhenNothingWouldBeDropped) {
    host.chatList.setSelectedID(chatID(0));
    EXPECT_TRUE(model.canOpenSideChatInMain(chatID(0)));
    EXPECT_TRUE(model.canOpenSideChatInMain(chatID(1)));
    EXPECT_FALSE(model.canOpenSideChatInMain(Uuid::random())) << "an unknown chat";

    composer.setDraft("Unsent");
    EXPECT_FALSE(model.canOpenSideChatInMain(chatID(1))) << "an unsent draft";
    EXPECT_TRUE(model.canOpenSideChatInMain(chatID(0))) << "the selected chat itself";
    composer.setDraft({});

    host.answering.insert(chatID(1));
    EXPECT_FALSE(model.canOpenSideChatInMain(chatID(1))) << "its side chat answers";
    host.answering.clear();

    auto organization = sidebar.sidebarOrganization();
    organization.archiveConversations({chatID(1)});
    sidebar.setSidebarOrganization(std::move(organization));
    EXPECT_FALSE(model.canOpenSideChatInMain(chatID(1))) << "archived";
}

TEST_F(ConversationsModel, SelectingAChatByItsTextSelectsItWithItsProject) {
    navigation.setDestination(TessalAppDestination::settings);
    model.selectConversation(QString::fromStdString(chatID(1).text()));
    EXPECT_EQ(host.chatList.selectedID(), chatID(1));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"select " + chatID(1).text()}));

    navigation.setDestination(TessalAppDestination::settings);
    model.selectConversation(QStringLiteral("not an id"));
    EXPECT_EQ(host.chatList.selectedID(), chatID(1));
    EXPECT_EQ(navigation.destination(), TessalAppDestination::workspace);
}

// The sidebar's view C++ selects by identifier, the same way as the views' text.
TEST_F(ConversationsModel, SelectingAChatByItsIdentifierSelectsItWithItsProject) {
    model.selectChat(chatID(0));
    EXPECT_EQ(host.chatList.selectedID(), chatID(0));
    EXPECT_EQ(host.calls, (std::vector<std::string>{"select " + chatID(0).text()}));
}

TEST_F(ConversationsModel, TheUnreadMarkIsSavedOrPutBack) {
    EXPECT_TRUE(model.setChatUnread(chatID(0), false)) << "read already: nothing to save";
    EXPECT_EQ(host.saves, 0);

    EXPECT_TRUE(model.setChatUnread(chatID(0), true));
    EXPECT_EQ(host.conversations[0].isUnread, true);
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.announced, 1);

    host.savesSucceed = false;
    EXPECT_FALSE(model.setChatUnread(chatID(0), false));
    EXPECT_EQ(host.conversations[0].isUnread, true) << "put back";
    EXPECT_EQ(host.announced, 1);

    host.savesSucceed = true;
    EXPECT_FALSE(model.setChatUnread(Uuid::random(), true)) << "an unknown chat";
    host.quit.beginQuit();
    EXPECT_FALSE(model.setChatUnread(chatID(1), true));
    EXPECT_EQ(host.conversations[1].isUnread, std::nullopt);
}

TEST_F(ConversationsModel, TheCountAndTheSelectionAreAnnouncedOnlyWhenTheyChange) {
    // The chats were put in place without a word, as a restore does: the first change tells.
    QSignalSpy first(&model, &TessalConversationsModel::countChanged);
    host.chatList.announce();
    EXPECT_EQ(first.count(), 1);
    QSignalSpy count(&model, &TessalConversationsModel::countChanged);
    QSignalSpy selection(&model, &TessalConversationsModel::selectedIDChanged);
    EXPECT_EQ(model.count(), 2);
    host.chatList.announce(chatID(0));
    host.chatList.announce();
    EXPECT_EQ(count.count(), 0) << "a chat's content, the same number of chats";
    host.conversations.pop_back();
    host.chatList.announce();
    EXPECT_EQ(count.count(), 1);
    EXPECT_EQ(model.count(), 1);

    host.chatList.setSelectedID(chatID(0));
    host.chatList.setSelectedID(chatID(0));
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(model.selectedID(), QString::fromStdString(chatID(0).text()));
    host.chatList.setSelectedID(std::nullopt);
    EXPECT_EQ(selection.count(), 2);
    EXPECT_TRUE(model.selectedID().isEmpty());

    // Whoever hears of a change before the model and reads it takes nothing from the views.
    QObject reader;
    const TessalConversationsModel* heard = nullptr;
    QObject::connect(&host.chatList, &TessalChatList::selectionChanged, &reader, [&heard] {
        if (heard) (void)heard->selectedID();
    });
    QObject::connect(&host.chatList, &TessalChatList::changed, &reader, [&heard] {
        if (heard) (void)heard->count();
    });
    TessalConversationsModel later{host, collaborators(&host.quit)};
    heard = &later;
    QSignalSpy laterCount(&later, &TessalConversationsModel::countChanged);
    QSignalSpy laterSelection(&later, &TessalConversationsModel::selectedIDChanged);
    host.chatList.setSelectedID(chatID(0));
    host.conversations.pop_back();
    host.chatList.announce();
    EXPECT_EQ(laterSelection.count(), 1);
    EXPECT_EQ(laterCount.count(), 1);
}

TEST_F(ConversationsModel, NothingIsSentWithoutADraftOrAModel) {
    composer.setMode(ComposerMode::chat);
    EXPECT_FALSE(model.canSend()) << "an empty draft";
    composer.setDraft("Hello");
    EXPECT_FALSE(model.canSend()) << "no model is connected";
    EXPECT_FALSE(model.canSend("Hello")) << "no model is connected";
    EXPECT_FALSE(model.canAcceptChatMessage(ComposerMode::chat));
    EXPECT_FALSE(model.canAcceptCompactionCommand());
}

TEST_F(ConversationsModel, TheSendGateJudgesTheTextItIsGivenAndAnnouncesWhatTheComposerHolds) {
    TracedModelSelection connected{std::make_shared<std::vector<std::string>>()};
    auto with = collaborators(&host.quit);
    with.modelSelection = &connected;
    TessalConversationsModel gate{host, with};
    composer.setMode(ComposerMode::chat);

    struct Row {
        const char* name;
        std::string text;
        bool sendable;
    };
    const Row rows[] = {
        {"a message", "Hello", true},
        {"nothing", "", false},
        {"only white space", " \n\t ", false},
        {"a message among spaces", "  Hello  ", true},
        {"a compaction command", "/compact", true},
    };
    for (const auto& row : rows) EXPECT_EQ(gate.canSend(row.text), row.sendable) << row.name;

    // A queued message going out over an empty composer may be sent; the composer's own
    // gate, which the views show, stays shut.
    QSignalSpy announced(&gate, &TessalConversationsModel::canSendChanged);
    EXPECT_TRUE(gate.canSend("queued"));
    EXPECT_FALSE(gate.canSend());
    EXPECT_FALSE(gate.announcedCanSend());

    composer.setDraft("Hello");
    EXPECT_TRUE(gate.announcedCanSend());
    EXPECT_EQ(announced.count(), 1);
    composer.setDraft("Hello again");
    EXPECT_EQ(announced.count(), 1) << "announced only when it changes";
    composer.setDraft({});
    EXPECT_FALSE(gate.announcedCanSend());
    EXPECT_EQ(announced.count(), 2);

    // Editing a queued message sends the edit, whatever the rest of the gate says.
    connected.setIsConnected(false);
    composer.beginQueuedMessageEdit({Uuid::random(), "queued"});
    composer.setDraft("edited");
    EXPECT_TRUE(gate.announcedCanSend());
    EXPECT_FALSE(gate.canSend("  "));
    composer.cancelQueuedMessageEdit();
    EXPECT_FALSE(gate.announcedCanSend()) << "not connected";
}

}  // namespace
}  // namespace tessal::test
