#include <gtest/gtest.h>

#include <QSignalSpy>
#include <atomic>
#include <functional>
#include <set>
#include <unordered_set>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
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
#include "support/Gate.h"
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
    bool selectedProjectBindingMatches() const override { return bindingMatches; }
    bool selectedProjectSourceFolderIsAttached() const override { return sourceFolderAttached; }
    bool canQueueFollowUp() const override { return queueTakesFollowUps; }
    bool bindingMatches = true;
    bool sourceFolderAttached = true;
    bool queueTakesFollowUps = true;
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
        workspace.workspaceOpeningError.reset();
        workspace.setWorkspaceURL(canonical);
        workspace.developmentWorkspace = opened ? std::make_shared<DevelopmentWorkspace>(canonical) : nullptr;
        emit workspace.developmentWorkspaceChanged();
    }
    void closeProject() {
        workspace.workspaceOpeningError.reset();
        workspace.setWorkspaceURL(std::nullopt);
        workspace.developmentWorkspace = nullptr;
        emit workspace.developmentWorkspaceChanged();
    }
    // A chosen folder's load that failed, as a deleted project's leaves the workspace.
    void failProjectLoad() {
        workspace.developmentWorkspace = nullptr;
        workspace.workspaceOpeningError = "Workspace could not be opened.";
        if (!workspace.workspaceURL()) workspace.setWorkspaceURL(folder / "deleted");
        workspace.setLoadingWorkspace(false);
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
        // The project of an earlier start was deleted: its load failed.
        {"a project chosen that could not be opened", [this] { failProjectLoad(); }, ComposerMode::chat,
         [this] { openProject(); }, ComposerMode::agent},
        {"a project chosen, then its load failed", [this] { openProject(false); }, ComposerMode::agent,
         [this] { failProjectLoad(); }, ComposerMode::chat},
        {"a project chosen, then its load failed, then another opened", [this] { openProject(false); },
         ComposerMode::agent,
         [this] {
             failProjectLoad();
             openProject();
         },
         ComposerMode::agent},
        {"a project chosen, Work chosen, then its load failed", [this] { openProject(false); }, ComposerMode::agent,
         [this] {
             model.selectComposerMode(ComposerMode::agent);
             failProjectLoad();
         },
         ComposerMode::agent},
        {"a project chosen, a saved chat selected, then its load failed", [this] { openProject(false); },
         ComposerMode::agent,
         [this] {
             host.chatList.setSelectedID(chatID(1));
             failProjectLoad();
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

// A transfer that runs while a row says so.
class RunningTransfer : public TessalModelDownloads {
public:
    bool hasActiveTransfer() const override { return !tag.isEmpty(); }
    QString activeTag() const override { return tag; }
    void set(QString running) {
        tag = std::move(running);
        emit activeChanged();
    }
    QString tag;
};

// Why nothing can be sent, as the line and the send button say it: every reason of the gate
// is reached from a composer that can send, named once with its sentence (and whether the
// way out is in Manage Models…), announced, and gone again once undone.
TEST_F(ConversationsModel, EveryReasonOfTheSendGateSaysWhyAndWhatToDo) {
    TracedModelSelection selection{std::make_shared<std::vector<std::string>>()};
    selection.setAutomaticModelSelection(false);
    selection.useModel("qwen3:8b");
    RunningTransfer transfers;
    auto with = collaborators(&host.quit);
    with.modelSelection = &selection;
    with.modelDownloads = &transfers;
    TessalConversationsModel gate{host, with};
    composer.setMode(ComposerMode::chat);
    composer.setDraft("Hello");
    const auto client = selection.activeProvider();
    // A reply, or a development run of another chat that holds the open project until its
    // gate opens.
    Gate heldProject, settled;
    std::atomic<int> ended{0};
    const auto beginRun = [&](const Uuid& chat, Gate* until) {
        const TessalResponseIdentity identity{Uuid::random(), chat, Uuid::random()};
        run->begin(identity, std::nullopt);
        if (!until) return;
        std::atomic<bool> started{false};
        run->start(identity,
                   TessalForegroundRunRoute::steerableDevelopment(std::make_shared<TessalForegroundSteering>()),
                   [&started, &ended, until] {
                       started = true;
                       until->wait();
                       ++ended;
                   });
        run->beginDevelopment(identity);
        executor->runUntil([&] { return started.load(); });
    };
    const auto release = [&](Gate& gate, int runs) {
        gate.open();
        executor->runUntil([&] { return ended.load() == runs && !run->isStoppingDevelopment(); });
    };
    const auto endRun = [&] {
        if (run->activeResponse()) run->complete(run->activeResponse()->generationID);
    };
    const auto inWork = [&] {
        composer.setMode(ComposerMode::agent);
        openProject();
    };
    const auto backToChat = [&] {
        closeProject();
        composer.setMode(ComposerMode::chat);
    };
    using Reason = TessalSendRefusalReason;
    struct Row {
        const char* what;
        std::function<void()> arrange;
        std::function<void()> undo;
        Reason reason;
        std::string sentence;
        bool offersModels;
    };
    const std::string notConnected = "The local engine is not connected. Wait a moment, or start it in Manage Models.";
    const Row rows[] = {
        {"a connection changes", [&] { selection.setConnectionOperationInProgress(true); },
         [&] { selection.setConnectionOperationInProgress(false); }, Reason::connectionChanging,
         "The model connection is changing. Send again once it is ready.", false},
        {"the connection has no client", [&] { selection.useClient(nullptr); }, [&] { selection.useClient(client); },
         Reason::connectionNotReady, "The model connection is not ready. Check it in Manage Models.", true},
        {"the engine did not start",
         [&] {
             selection.setIsConnected(false);
             statusLines.setStandingNotice(
                 TessalShownText::key("statusStartOllama", "Start Ollama to connect your local models."));
         },
         [&] {
             statusLines.setStandingNotice(std::nullopt);
             selection.setIsConnected(true);
         },
         Reason::connectionAbsent, "Start Ollama to connect your local models.", false},
        {"no engine and no connection",
         [&] {
             selection.setIsConnected(false);
             statusLines.setStandingNotice(TessalShownText::key("statusNoEngineOrConnection", "-"), true);
         },
         [&] {
             statusLines.setStandingNotice(std::nullopt);
             selection.setIsConnected(true);
         },
         Reason::connectionAbsent,
         "No model engine is installed. Get Ollama to run models on this computer, or add a model connection in "
         "Manage Models.",
         true},
        {"the engine starts",
         [&] {
             selection.setIsConnected(false);
             selection.setIsStarting(true);
         },
         [&] {
             selection.setIsStarting(false);
             selection.setIsConnected(true);
         },
         Reason::engineStarting, "Starting the local engine… Send once it is ready.", false},
        {"the engine has not answered yet", [&] { selection.setIsConnected(false); },
         [&] { selection.setIsConnected(true); }, Reason::notConnected, notConnected, true},
        {"a model downloads", [&] { transfers.set(QStringLiteral("llama3.2:3b")); }, [&] { transfers.set({}); },
         Reason::modelTransfer, "Downloading llama3.2:3b · Pause in Manage Models to run a task.", true},
        {"no model installed", [&] { selection.removeModels(); }, [&] { selection.useModel("qwen3:8b"); },
         Reason::noModelInstalled, "Download a model to begin.", true},
        // Before the project: a download is the way out in every mode.
        {"no model installed, in Work without a project",
         [&] {
             composer.setMode(ComposerMode::agent);
             selection.removeModels();
         },
         [&] {
             selection.useModel("qwen3:8b");
             composer.setMode(ComposerMode::chat);
         },
         Reason::noModelInstalled, "Download a model to begin.", true},
        {"no model installed, in Plan",
         [&] {
             composer.setMode(ComposerMode::plan);
             selection.removeModels();
         },
         [&] {
             selection.useModel("qwen3:8b");
             composer.setMode(ComposerMode::chat);
         },
         Reason::noModelInstalled, "Download a model to begin.", true},
        {"Auto finds no model for a chat",
         [&] {
             selection.setAutomaticModelSelection(true);
             selection.useModelEntries({LocalModel{"nomic-embed-text"}});
         },
         [&] {
             selection.setAutomaticModelSelection(false);
             selection.useModel("qwen3:8b");
         },
         Reason::noAutomaticModel,
         "No installed model is eligible for Auto in Chat. Download a model, or use an installed model with manual "
         "selection.",
         true},
        {"no model chosen", [&] { selection.setSelectedModel(""); }, [&] { selection.setSelectedModel("qwen3:8b"); },
         Reason::noModelChosen, "No model is chosen. Choose one in Manage Models.", true},
        // The model chosen by hand was removed from the engine.
        {"the chosen model is gone", [&] { selection.setSelectedModel("qwen2.5:7b"); },
         [&] { selection.setSelectedModel("qwen3:8b"); }, Reason::chosenModelMissing,
         "qwen2.5:7b is no longer installed. Choose another model, or download it again, in Manage Models.", true},
        {"a Work chat in Chat", [&] { host.chatList.setSelectedID(chatID(1)); },
         [&] { host.chatList.setSelectedID(std::nullopt); }, Reason::modeLocked,
         "Chat and Work stay fixed after the first message. Start a new chat to choose another mode.", false},
        {"another chat's task holds the project",
         [&] {
             inWork();
             beginRun(chatID(1), &heldProject);
         },
         [&] {
             endRun();
             release(heldProject, 1);
             backToChat();
         },
         Reason::projectInUse,
         "Another chat’s task is working on this project. Wait for it to finish, or stop it, to send here.", false},
        {"a stopped task settles",
         [&] {
             inWork();
             beginRun(chatID(1), &settled);
             ASSERT_TRUE(run->stop(nullptr, nullptr));
         },
         [&] {
             release(settled, 2);
             backToChat();
         },
         Reason::stoppingTask, "Stopping the development task and its commands…", false},
        {"Work without a project", [&] { composer.setMode(ComposerMode::agent); },
         [&] { composer.setMode(ComposerMode::chat); }, Reason::noProject, "Open a project to start working…", false},
        {"Work while the project opens",
         [&] {
             composer.setMode(ComposerMode::agent);
             workspace.setWorkspaceURL(folder / "project");
             workspace.setLoadingWorkspace(true);
         },
         [&] {
             workspace.setLoadingWorkspace(false);
             backToChat();
         },
         Reason::projectOpening, "Opening project…", false},
        // The project of an earlier start was deleted: its load failed.
        {"Work on a project that could not be opened",
         [&] {
             workspace.workspaceOpeningError = "Workspace could not be opened.";
             workspace.setWorkspaceURL(folder / "deleted");
             composer.setMode(ComposerMode::agent);
         },
         [&] {
             workspace.workspaceOpeningError.reset();
             backToChat();
         },
         Reason::projectUnavailable, "Project unavailable · Open it again or choose another project.", false},
        {"Work on a project not opened",
         [&] {
             composer.setMode(ComposerMode::agent);
             openProject(false);
         },
         backToChat, Reason::projectNotOpen, "Open this project to enable local edits.", false},
        {"Work on another chat's project",
         [&] {
             // The host's answers change with the project that opens.
             host.bindingMatches = false;
             inWork();
         },
         [&] {
             host.bindingMatches = true;
             backToChat();
         },
         Reason::chatProjectNotOpen,
         "This chat’s project is not the one open. Select the chat again to open its project.", false},
        {"Work on a project without the chat's source folder",
         [&] {
             host.bindingMatches = false;
             host.sourceFolderAttached = false;
             inWork();
         },
         [&] {
             host.bindingMatches = true;
             host.sourceFolderAttached = true;
             backToChat();
         },
         Reason::sourceFolderRemoved,
         "This chat’s source folder is no longer attached. Select a source folder to start a new chat.", false},
        {"Plan without the chat's source folder",
         [&] {
             host.sourceFolderAttached = false;
             composer.setMode(ComposerMode::plan);
             openProject();
         },
         [&] {
             host.sourceFolderAttached = true;
             backToChat();
         },
         Reason::sourceFolderRemoved,
         "This chat’s source folder is no longer attached. Select a source folder to start a new chat.", false},
        {"computer work runs", [&] { computerWork.setComputerWorkActive(true); },
         [&] { computerWork.setComputerWorkActive(false); }, Reason::computerWork,
         "Computer work is running. Wait for it to finish, or stop it, to send.", false},
        {"controls are planned", [&] { computerWork.setPlanningControls(true); },
         [&] { computerWork.setPlanningControls(false); }, Reason::computerWork,
         "Computer work is running. Wait for it to finish, or stop it, to send.", false},
        {"a reply the queue cannot follow",
         [&] {
             host.queueTakesFollowUps = false;
             beginRun(chatID(0), nullptr);
         },
         [&] {
             endRun();
             host.queueTakesFollowUps = true;
         },
         Reason::replyRunning, "A reply is still running. Wait for it to finish, or stop it, to send.", false},
        {"a scheduled task's reply",
         [&] {
             host.queueTakesFollowUps = false;
             host.scheduledRun.setRunning(true);
             beginRun(chatID(0), nullptr);
         },
         [&] {
             endRun();
             host.scheduledRun.setRunning(false);
             host.queueTakesFollowUps = true;
         },
         Reason::scheduledTask, "A scheduled task is running. Send once it has finished.", false},
        {"attachments are added", [&] { attachments.setPendingAttachments({Uuid::random()}); },
         [&] { attachments.setPendingAttachments({}); }, Reason::attachmentsPending,
         "The attachments are still being added. Send once they are ready.", false},
        {"a chat while a project opens", [&] { workspace.setLoadingWorkspace(true); },
         [&] { workspace.setLoadingWorkspace(false); }, Reason::projectOpening, "Opening project…", false},
    };
    ASSERT_TRUE(gate.canSend());
    ASSERT_EQ(gate.announcedWhyNoSend(), QString());
    std::set<Reason> reached;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        QSignalSpy told(&gate, &TessalConversationsModel::whyNoSendChanged);
        row.arrange();
        const auto refusal = gate.sendRefusal();
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->reason, row.reason);
        EXPECT_EQ(refusal->text.text(), row.sentence);
        EXPECT_EQ(refusal->offersModels, row.offersModels);
        EXPECT_FALSE(gate.canSend());
        EXPECT_EQ(gate.announcedWhyNoSend().toStdString(), row.sentence);
        EXPECT_EQ(gate.announcedWhyNoSendOffersModels(), row.offersModels);
        EXPECT_GE(told.count(), 1);
        reached.insert(row.reason);
        row.undo();
        EXPECT_TRUE(gate.canSend());
        EXPECT_EQ(gate.announcedWhyNoSend(), QString());
    }
    // Plan takes a message without a project, Work on one: neither says anything.
    for (const auto mode : {ComposerMode::plan, ComposerMode::agent}) {
        SCOPED_TRACE(toRaw(mode));
        composer.setMode(mode);
        if (mode == ComposerMode::agent) openProject();
        EXPECT_FALSE(gate.sendRefusal());
        EXPECT_TRUE(gate.canSend());
    }
    backToChat();
    // An empty draft is no reason: the button has nothing to send and says nothing.
    composer.setDraft({});
    EXPECT_FALSE(gate.canSend());
    EXPECT_EQ(gate.announcedWhyNoSend(), QString());
    // Editing a queued message sends the edit whatever the rest says.
    selection.setIsConnected(false);
    composer.beginQueuedMessageEdit({Uuid::random(), "queued"});
    EXPECT_FALSE(gate.sendRefusal());
    composer.cancelQueuedMessageEdit();
    EXPECT_EQ(gate.announcedWhyNoSend().toStdString(), notConnected);
    selection.setIsConnected(true);

    // The quit, for good, in a gate of its own.
    TessalQuitState quitting;
    quitting.beginQuit();
    with.quitState = &quitting;
    TessalConversationsModel whileQuitting{host, with};
    ASSERT_TRUE(whileQuitting.sendRefusal());
    EXPECT_EQ(whileQuitting.sendRefusal()->reason, Reason::quitting);
    EXPECT_EQ(whileQuitting.sendRefusal()->text.text(), "Tessal is quitting. Nothing more is sent.");
    reached.insert(Reason::quitting);

    // Every reason of the main window's gate was reached; the rest are a side chat's own.
    for (const auto reason : allSendRefusalReasons)
        if (reason < Reason::chatUnavailable) EXPECT_TRUE(reached.contains(reason)) << static_cast<int>(reason);
}

// The reason said follows a change of language while it stands, and it reads in every
// interface language: no sentence is left in English or keeps a placeholder unfilled.
TEST_F(ConversationsModel, WhyNothingCanBeSentFollowsTheLanguage) {
    TracedModelSelection selection{std::make_shared<std::vector<std::string>>()};
    auto with = collaborators(&host.quit);
    with.modelSelection = &selection;
    TessalConversationsModel gate{host, with};
    composer.setMode(ComposerMode::agent);
    composer.setDraft("Hello");
    ASSERT_EQ(gate.announcedWhyNoSend(), QStringLiteral("Open a project to start working…"));
    QSignalSpy told(&gate, &TessalConversationsModel::whyNoSendChanged);
    auto turkish = UserDefaults::inMemory();
    turkish->setString("TessalLanguage", "tr");
    UserDefaults::setStandard(turkish);
    TessalLanguageChanges::instance().announce();
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(gate.announcedWhyNoSend(), QString::fromUtf8("Çalışmaya başlamak için bir proje açın…"));

    TessalSendRefusalFacts facts;
    facts.name = "qwen2.5:7b";
    for (const char* language : {"en", "tr", "uk"}) {
        auto chosen = UserDefaults::inMemory();
        chosen->setString("TessalLanguage", language);
        UserDefaults::setStandard(chosen);
        for (const bool builtin : {true, false})
            for (const bool importing : {false, true})
                for (const auto reason : allSendRefusalReasons) {
                    SCOPED_TRACE(std::string(language) + " " + std::to_string(static_cast<int>(reason)));
                    facts.builtinConnection = builtin;
                    facts.importing = importing;
                    const std::string said = TessalSendRefusal::of(reason, facts).text.text();
                    EXPECT_FALSE(said.empty());
                    EXPECT_EQ(said.find("%@"), std::string::npos);
                    if (std::string_view(language) == "en") continue;
                    UserDefaults::setStandard(nullptr);
                    EXPECT_NE(said, TessalSendRefusal::of(reason, facts).text.text()) << "left in English";
                    UserDefaults::setStandard(chosen);
                }
    }
    UserDefaults::setStandard(nullptr);
}

}  // namespace
}  // namespace tessal::test
