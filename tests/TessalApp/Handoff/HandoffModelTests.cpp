/*
 * Drives the hand-off of a chat to another project, and the continuing of a chat as a copy,
 * against a fake host and real sidebar, workspace, composer and flow objects. The tests follow a
 * hand-off from its request, typed or made by an agent tool, through the sheet and the written
 * destination to the loaded folder and the selected chat, and check at each stage what a refusal
 * leaves behind. The model and the fake host work on the same state objects, so a test blocks a
 * step by changing one of them and reads the outcome from the others. Folder loads finish on a
 * manual executor, which the test has to run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Clock.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalChatHandoffFlow.h"
#include "TessalApp/Handoff/TessalChatHandoffSheetState.h"
#include "TessalApp/Handoff/TessalHandoffModel.h"
#include "TessalApp/Schedules/TessalScheduledTasksModel.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Voice/TessalVoiceModel.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The application's side as the hand-off sees it: chats in a list, the sidebar's changes
// applied at once, and a folder load that opens the folder on the next turn.
class FakeHandoffHost : public TessalHandoffHost {
public:
    // Keeps references, not copies, so changes made through the host are the ones the model and
    // the tests see.
    FakeHandoffHost(TessalSidebarState& sidebar, TessalWorkspaceState& workspace, TessalComposerModel& composer,
                    ManualExecutor& executor)
        : sidebar_(sidebar), workspace_(workspace), composer_(composer), executor_(executor) {
        // The last callback is the save. It counts the attempt before it answers, so a save
        // refused by historyBroken is counted too.
        list.setSaves({{}, {}, [this] {
                           ++saves;
                           return !historyBroken;
                       }});
    }

    // New chats go to the front, where the tests look for them. Inserting moves the vector's
    // elements, so a reference to a chat taken earlier no longer holds.
    void insertChat(const Conversation& chat) override { conversations.insert(conversations.begin(), chat); }
    void withdrawChat(const Uuid& id) override {
        std::erase_if(conversations, [&id](const Conversation& chat) { return chat.id == id; });
    }
    // The change works on a copy that is then set as a whole. It reports success in every case, so
    // these tests do not cover a refused sidebar change.
    bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) override {
        auto organization = sidebar_.sidebarOrganization();
        change(organization);
        sidebar_.setSidebarOrganization(std::move(organization));
        return true;
    }
    // The pointers lead into the live list and hold until chats are added or removed. A chat's
    // project path goes before its workspace path, and a chat with neither matches no project.
    std::vector<const Conversation*> allSidebarProjectChats(const std::string& path) const override {
        std::vector<const Conversation*> listed;
        for (const auto& chat : conversations)
            if ((chat.projectPath ? chat.projectPath : chat.workspacePath) == path) listed.push_back(&chat);
        return listed;
    }
    void selectChatID(std::optional<Uuid> id, bool) override { list.setSelectedID(id); }
    void startNewChat() override { list.setSelectedID(std::nullopt); }
    // An unknown id gives no availability at all, while a busy chat gives one whose first flag is
    // off. The model has to refuse both.
    std::optional<TessalChatActionAvailability> chatActionAvailability(const Uuid& id) const override {
        for (const auto& chat : conversations)
            if (chat.id == id) return TessalChatActionAvailability{id, chat.title, false, {!busy.contains(id), true}};
        return std::nullopt;
    }
    bool canLeaveForegroundChat() const override { return !foregroundBusy; }
    bool isChatActiveInSidebar(const Uuid& id) const override { return active.contains(id); }
    bool canMoveChatToProject() const override { return movable; }
    bool ownsInteractiveWorkResponse(const TessalResponseIdentity&) const override { return ownsResponse; }
    Uuid prepareWorkspaceSelection(const std::filesystem::path&, const std::optional<std::string>&) override {
        return Uuid::random();
    }
    // The folder is recorded at once, but the workspace changes on a later executor turn, so the
    // model has to get through the time in between. The path is copied into the posted work
    // because the caller's reference may be gone by then.
    void loadWorkspaceFolder(const std::filesystem::path& folder, std::optional<Uuid>, std::optional<Uuid>,
                             std::optional<std::string> projectPath, std::function<void()> done) override {
        loads.push_back(folder.string());
        executor_.post([this, folder, projectPath, done = std::move(done)] {
            workspace_.setWorkspaceURL(folder);
            workspace_.setSelectedProjectPath(projectPath);
            workspace_.developmentWorkspace = std::make_shared<DevelopmentWorkspace>(folder);
            // Called after the workspace is fully set, since the model checks the loaded folder
            // when it continues from here.
            done();
        });
    }
    void clearWorkspace() override { workspace_.setWorkspaceURL(std::nullopt); }
    // Read from the composer itself, so the draft the model sets is also the one the host would
    // send.
    const std::string& sendDraft() const override { return composer_.draft(); }
    bool canSend() const override { return sendable; }
    void send() override { ++sends; }

    TessalChatList list;
    TessalQuitState quitState;
    // A second name for the list's own storage, not a copy: an edit through the list shows up here
    // and the other way round. It has to stand after the list, because members are initialised in
    // the order of their declaration.
    std::vector<Conversation>& conversations = list.items();
    std::set<Uuid> busy;
    std::set<Uuid> active;
    std::vector<std::string> loads;
    // The defaults of the flags below describe a host that permits a hand-off; a test turns over
    // the one it is about.
    bool foregroundBusy = false;
    bool historyBroken = false;
    bool sendable = true;
    bool movable = false;
    bool ownsResponse = true;
    int saves = 0;
    int sends = 0;

private:
    TessalSidebarState& sidebar_;
    TessalWorkspaceState& workspace_;
    TessalComposerModel& composer_;
    ManualExecutor& executor_;
};

class HandoffModel : public ::testing::Test {
protected:
    void SetUp() override { ensureQtApplication(); }

    // Project paths are compared as text, so the folder is created first and then resolved. A
    // temporary folder reached through a symbolic link would otherwise have two spellings.
    std::string directory(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        return std::filesystem::canonical(folder / name).string();
    }
    // Appends, so the first chat made stays at the front until the host inserts another. The
    // reference is good only until the list grows again, which is why the tests copy the id, or
    // the whole chat, before they go on.
    Conversation& chat(const std::string& title, std::optional<std::string> workspace = std::nullopt) {
        Conversation conversation;
        conversation.id = Uuid::random();
        conversation.title = title;
        conversation.workspacePath = workspace;
        conversation.projectPath = workspace;
        conversation.updatedAt = handoffDate(Date::now());
        host.conversations.push_back(conversation);
        return host.conversations.back();
    }
    // Registers the path as an open project. The name matters to tests that name a project in a
    // sentence; the others leave it out.
    void addProject(const std::string& path, const std::string& name = {}) {
        host.changeSidebarOrganization([&](SidebarOrganization& organization) {
            organization.registerProject(path);
            if (!name.empty()) organization.renameProject(path, name);
        });
    }
    // Without a destination the request asks for a new chat in the project; with one it asks to
    // add to that existing chat. The text "Add invoices" comes back later as the title of a new
    // chat and as the draft.
    TessalChatHandoffRequest request(const Uuid& source, const std::string& project,
                                     std::optional<Uuid> destination = std::nullopt) {
        return {{source, std::nullopt, std::nullopt, false}, {project, project, destination}, "Add invoices", false};
    }
    std::string error() const { return statusLines.errorMessage().toStdString(); }

    TemporaryDirectory folder;
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<UserDefaults> defaults = UserDefaults::inMemory();
    std::shared_ptr<TessalForegroundRun> run = TessalForegroundRun::create(executor);
    TessalChatHandoffFlow flow;
    TessalStatusLines statusLines;
    TessalSidebarState sidebar;
    TessalWorkspaceState workspace{defaults};
    TessalComposerModel composer{defaults};
    TessalComposerAttachmentState attachments;
    TessalAgentToolsModel computerWork;
    TessalScheduledTasksModel tasks{TessalScheduledTaskStore(folder / "scheduled-tasks.json"),
                                    std::make_shared<ManualClock>(Date::now())};
    TessalVoiceModel voice;
    std::shared_ptr<TessalHandoffModel::Interactions> interactions =
        TessalHandoffModel::Interactions::create(executor, defaults, std::make_shared<ManualClock>(Date::now()));
    FakeHandoffHost host{sidebar, workspace, composer, *executor};
    TessalScheduledRunState scheduledRun;
    // Declared last: it receives the addresses of the members above, which have to exist before it
    // and be destroyed after it.
    TessalHandoffModel handoff{
        host,
        {executor, &host.list, &host.quitState, &flow, &statusLines, &sidebar, &workspace, &composer, &attachments, run,
         &computerWork, &tasks, &voice, interactions, scheduledRun}};
};

TEST_F(HandoffModel, TheSheetOpensOnlyForAChatThatMayBeLeft) {
    // The id is copied in the same statement, since the next chat() call may move the stored
    // chats.
    const auto source = chat("Source").id;
    const auto busy = chat("Busy").id;
    host.busy.insert(busy);
    EXPECT_EQ(handoff.makeChatHandoffSheet(), nullptr) << "nothing presented";
    handoff.presentChatHandoff(busy);
    EXPECT_FALSE(flow.isPresented());
    handoff.presentChatHandoff(Uuid::random());
    EXPECT_FALSE(flow.isPresented());
    handoff.presentChatHandoff(source);
    ASSERT_TRUE(flow.isPresented());
    EXPECT_EQ(flow.chatHandoffPresentation()->sourceID, source);
    // The caller owns the returned sheet, so it is put into a smart pointer before it is checked.
    const std::unique_ptr<QObject> sheet(handoff.makeChatHandoffSheet());
    ASSERT_NE(qobject_cast<TessalChatHandoffSheetState*>(sheet.get()), nullptr);
}

TEST_F(HandoffModel, EachReadinessCheckAloneRefusesPreparation) {
    const auto source = chat("Source").id;
    auto& queued = chat("Queued");
    // The queue does no harm while the source is selected. It blocks only in the row that selects
    // this chat, which shows that the check looks at the selected chat.
    queued.queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    const auto queuedID = queued.id;
    const TessalChatHandoffPresentation presentation{source, std::nullopt, std::nullopt, false};
    const struct {
        const char* name;
        std::function<void()> apply;
    } rows[] = {
        {"an unsent draft", [&] { composer.setDraft("unsent"); }},
        {"a foreground run", [&] { host.foregroundBusy = true; }},
        {"active in the sidebar", [&] { host.active.insert(source); }},
        {"steering waits", [&] { composer.setPendingSteeringIDs({Uuid::random()}); }},
        {"the selected chat has queued messages", [&] { host.list.setSelectedID(queuedID); }},
        {"an attached file", [&] { attachments.attachedFiles.push_back({}); }},
        {"a folder loads", [&] { workspace.setLoadingWorkspace(true); }},
        {"an unknown chat", [&] { host.conversations.erase(host.conversations.begin()); }},
    };
    for (const auto& row : rows) {
        // The last row erases a chat, so the list is kept whole and put back after each row.
        const auto kept = host.conversations;
        host.list.setSelectedID(source);
        // Passing here shows that the row before was fully undone, so the refusal below comes from
        // this row's change alone.
        ASSERT_TRUE(handoff.canPrepareChatHandoff(presentation)) << row.name;
        row.apply();
        EXPECT_FALSE(handoff.canPrepareChatHandoff(presentation)) << row.name;
        // The destination is empty as well, yet the expected error is about unfinished work:
        // readiness is checked before the destination.
        EXPECT_FALSE(handoff.prepareChatHandoff({presentation, {}, "Add invoices", false})) << row.name;
        EXPECT_EQ(error(), "Finish active work and keep or clear drafts and queued messages before handing off.")
            << row.name;
        // Undoes the changes of all rows, whichever one ran. The selection is set again at the top
        // of the loop.
        composer.setDraft({});
        host.foregroundBusy = false;
        host.active.clear();
        composer.setPendingSteeringIDs({});
        attachments.attachedFiles.clear();
        workspace.setLoadingWorkspace(false);
        // Assigning through the reference replaces the contents of the list itself.
        host.conversations = kept;
    }
    // The request the sheet was opened with is not an unsent draft.
    host.list.setSelectedID(source);
    // The draft differs from the request just by the white space around it, so the comparison has
    // to ignore that.
    composer.setDraft(" Move this chat to Web \n");
    EXPECT_TRUE(handoff.canPrepareChatHandoff({source, "Move this chat to Web", std::nullopt, true}));
}

TEST_F(HandoffModel, PreparingWritesTheDestinationAndRestoringTakesItBack) {
    const auto billing = directory("Billing");
    const auto source = chat("Source").id;
    auto& existing = chat("Existing", billing);
    existing.mode = "Agent";
    // A full copy, taken before a chat is inserted at the front and the reference above stops
    // being valid. It is also what the restored chat is compared with.
    const Conversation before = existing;
    addProject(billing);
    host.changeSidebarOrganization([&](SidebarOrganization& o) { o.registerConversation(before.id); });
    EXPECT_EQ(handoff.chatHandoffProjects(), (std::vector<std::string>{billing}));

    // A new chat: listed in the sidebar and saved, then gone again with its sidebar entry.
    const auto created = handoff.prepareChatHandoff(request(source, billing));
    ASSERT_TRUE(created);
    // The record names an earlier state only when the destination existed before. Restoring uses
    // this difference: without one it removes the chat, with one it writes the old state back.
    EXPECT_FALSE(created->previousDestination);
    EXPECT_EQ(host.conversations.front().id, created->destination.id);
    EXPECT_EQ(host.conversations.front().title, "Add invoices");
    EXPECT_TRUE(sidebar.sidebarOrganization().contains(SidebarItem::conversation(created->destination.id)));
    EXPECT_EQ(host.saves, 1);
    handoff.restorePreparedChatHandoff(*created);
    EXPECT_EQ(host.conversations.size(), 2u);
    EXPECT_FALSE(sidebar.sidebarOrganization().contains(SidebarItem::conversation(created->destination.id)));
    // One save for preparing and one for restoring, so the removal reaches the history as well.
    EXPECT_EQ(host.saves, 2);

    // An existing chat gains the reference and gets its old self back.
    const auto updated = handoff.prepareChatHandoff(request(source, billing, before.id));
    ASSERT_TRUE(updated);
    ASSERT_EQ(updated->previousDestination, before);
    // The chat had no messages, so the one found now is the reference to the source chat.
    ASSERT_EQ(host.list.edit(before.id)->messages.size(), 1u);
    EXPECT_EQ(host.list.edit(before.id)->messages[0].role, "assistant");
    handoff.restorePreparedChatHandoff(*updated);
    // Compares the whole chat, so a restore that dropped just the added message but left another
    // field changed would fail.
    EXPECT_EQ(*host.list.edit(before.id), before);

    // A chat changed after it was written is left as it is now.
    const auto later = handoff.prepareChatHandoff(request(source, billing, before.id));
    ASSERT_TRUE(later);
    // The chat now differs from what the hand-off wrote. Writing the old state back at this point
    // would lose the new title.
    host.list.edit(before.id)->title = "Renamed";
    handoff.restorePreparedChatHandoff(*later);
    EXPECT_EQ(host.list.edit(before.id)->title, "Renamed");
}

TEST_F(HandoffModel, AnUnavailableDestinationOrAnUnsavedHistoryWritesNothing) {
    const auto billing = directory("Billing");
    const auto web = directory("Web");
    // This source belongs to a project, which makes the row with its own project possible.
    const auto source = chat("Source", web).id;
    addProject(billing);
    addProject(web);
    const std::string unavailable = "The selected project or chat is no longer available.";
    const struct {
        const char* name;
        TessalChatHandoffRequest request;
        std::string error;
    } rows[] = {
        {"an unknown project", request(source, (folder / "Gone").string()), unavailable},
        {"the source's own project", request(source, web), unavailable},
        {"an unknown destination chat", request(source, billing, Uuid::random()), unavailable},
        {"the source itself", request(source, billing, source), unavailable},
        {"an empty request", {{source, std::nullopt, std::nullopt, false}, {billing, billing, {}}, "  ", false}, ""},
    };
    for (const auto& row : rows) {
        // Cleared for each row, so that a message left by the row before cannot pass for this
        // one's.
        statusLines.setErrorMessage(std::nullopt);
        EXPECT_FALSE(handoff.prepareChatHandoff(row.request)) << row.name;
        // An empty expected text means that the wording is left open; the next check still asks
        // for some message.
        if (!row.error.empty()) EXPECT_EQ(error(), row.error) << row.name;
        EXPECT_FALSE(error().empty()) << row.name;
        EXPECT_EQ(host.conversations.size(), 1u) << row.name;
    }
    // The fake counts failed saves too, so zero means that these requests were refused before a
    // save was tried.
    EXPECT_EQ(host.saves, 0);

    // The request below is valid and gets as far as the save. When that fails, both the new chat
    // and its sidebar entry have to go again.
    host.historyBroken = true;
    statusLines.setErrorMessage(std::nullopt);
    const auto sidebarBefore = sidebar.sidebarOrganization();
    EXPECT_FALSE(handoff.prepareChatHandoff(request(source, billing)));
    EXPECT_EQ(error(), "The chat could not be handed off while conversation history needs recovery.");
    EXPECT_EQ(host.conversations.size(), 1u);
    EXPECT_EQ(sidebar.sidebarOrganization(), sidebarBefore);
}

TEST_F(HandoffModel, HandingOffOpensTheDestinationOrPutsTheUserBack) {
    const auto billing = directory("Billing");
    const auto source = chat("Source").id;
    addProject(billing);
    host.list.setSelectedID(source);

    // Refused before the switch: an attachment is still being added.
    attachments.pendingAttachments.insert(Uuid::random());
    // Stays empty until the callback has run, which lets the wait below tell "no answer yet" from
    // "refused".
    std::optional<bool> result;
    handoff.handOffChat(request(source, billing), [&](bool ok) { result = ok; });
    executor->runUntil([&] { return result.has_value(); });
    EXPECT_FALSE(*result);
    EXPECT_EQ(host.list.selectedID(), source);
    // The source alone: the refused hand-off leaves no destination chat in the list.
    EXPECT_EQ(host.conversations.size(), 1u);
    EXPECT_EQ(error(), "The selected project or chat is no longer available.");
    attachments.pendingAttachments.clear();

    // Loaded and verified: the destination is selected with the request as its marked draft.
    statusLines.setErrorMessage(std::nullopt);
    // Without the reset the next wait would end at once on the answer of the first attempt.
    result.reset();
    handoff.handOffChat(request(source, billing), [&](bool ok) { result = ok; });
    executor->runUntil([&] { return result.has_value(); });
    ASSERT_TRUE(*result);
    ASSERT_TRUE(host.list.selectedID());
    EXPECT_NE(*host.list.selectedID(), source);
    // One load for two attempts, so the refused one did not get as far as opening the folder.
    EXPECT_EQ(host.loads, (std::vector<std::string>{billing}));
    EXPECT_EQ(composer.draft(), "Add invoices");
    ASSERT_TRUE(flow.preparedChatHandoffDraft);
    // The mark ties the draft to the chat it was prepared for, which is now the selected one.
    EXPECT_EQ(flow.preparedChatHandoffDraft->destinationID, *host.list.selectedID());

    // At quit nothing is switched.
    host.quitState.beginQuit();
    // Starts as true, so the false below shows that the callback ran, and ran during the call,
    // since the executor is not driven here.
    bool activated = true;
    handoff.activateChatHandoff(source, [&](bool ok) { activated = ok; });
    EXPECT_FALSE(activated);
}

TEST_F(HandoffModel, ContinuingCopiesAChatOrLeavesNothingBehind) {
    auto& source = chat("Plan trip");
    source.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Where?"),
                       ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Rome")};
    // Copied before the next chat() call, which may move the list and leave the reference above
    // invalid.
    const Conversation original = source;
    const auto busy = chat("Busy").id;
    host.busy.insert(busy);
    EXPECT_FALSE(handoff.canContinueChat(busy));
    EXPECT_FALSE(handoff.continueChat(busy, ComposerMode::chat));
    EXPECT_FALSE(handoff.continueChat(Uuid::random(), ComposerMode::chat));
    ASSERT_TRUE(handoff.canContinueChat(original.id));
    // This chat may be continued, as the line above shows, so it is the plan mode that is refused.
    EXPECT_FALSE(handoff.continueChat(original.id, ComposerMode::plan));
    // Still the two chats made above: none of the refusals left a copy.
    EXPECT_EQ(host.conversations.size(), 2u);

    // The history cannot be saved: no copy, the sidebar as it was.
    host.historyBroken = true;
    const auto sidebarBefore = sidebar.sidebarOrganization();
    EXPECT_FALSE(handoff.continueChat(original.id, ComposerMode::chat));
    EXPECT_EQ(host.conversations.size(), 2u);
    EXPECT_EQ(sidebar.sidebarOrganization(), sidebarBefore);
    // A failed copy must not become the selected chat either.
    EXPECT_FALSE(host.list.selectedID());

    host.historyBroken = false;
    const auto copyID = handoff.continueChat(original.id, ComposerMode::agent);
    ASSERT_TRUE(copyID);
    EXPECT_EQ(host.list.selectedID(), copyID);
    const Conversation& copy = host.conversations.front();
    EXPECT_EQ(copy.id, *copyID);
    EXPECT_EQ(copy.title, "Plan trip");
    // The copy's mode comes from the call: ComposerMode::agent is stored as "Agent".
    EXPECT_EQ(copy.mode, "Agent");
    ASSERT_EQ(copy.messages.size(), 2u);
    // Copied messages get ids of their own and keep their text, so the two chats do not share
    // message ids.
    EXPECT_NE(copy.messages[0].id, original.messages[0].id);
    EXPECT_EQ(copy.messages[1].content, "Rome");
    EXPECT_TRUE(sidebar.sidebarOrganization().contains(SidebarItem::conversation(copy.id)));
    // Compared as a whole, so continuing must not change the original in any compared field.
    EXPECT_EQ(*host.list.edit(original.id), original);

    // A project chat whose folder is not open as a project says so.
    const auto web = directory("Web");
    // The folder exists on disk but is not registered with addProject(), and that is what the
    // refusal is about.
    const auto project = chat("Web chat", web).id;
    EXPECT_FALSE(handoff.canContinueChat(project));
    EXPECT_FALSE(handoff.continueChat(project, ComposerMode::chat));
    EXPECT_EQ(error(), "Open this project to enable local edits.");
}

TEST_F(HandoffModel, ARecognisedRequestOpensTheSheetUnlessAGateHoldsIt) {
    const auto billing = directory("Billing");
    const auto web = directory("Web");
    const auto source = chat("Source", web).id;
    addProject(billing, "Billing");
    addProject(web, "Web");
    // Closes the sheet of the previous call before it routes the new text, so what is presented
    // afterwards comes from this call. The result tells whether the text was taken as a hand-off
    // request.
    const auto type = [&](const std::string& text) {
        flow.setChatHandoffPresentation(std::nullopt);
        composer.setDraft(text);
        return handoff.routeChatHandoffIfRequested();
    };
    EXPECT_FALSE(type("Move this chat to Billing.")) << "no chat selected";
    host.list.setSelectedID(source);
    EXPECT_FALSE(type("Please summarise this."));
    EXPECT_FALSE(type("Move this chat to Web.")) << "its own project";
    ASSERT_TRUE(type("Move this chat to Billing."));
    ASSERT_TRUE(flow.chatHandoffPresentation());
    // The sentence names a project and no chat, so the destination holds the path without a chat
    // id, which stands for a new chat.
    EXPECT_EQ(flow.chatHandoffPresentation()->destination,
              (TessalChatHandoffSelection{billing, billing, std::nullopt}));
    // Two routes read the same sentence. While the host cannot move the chat, the sheet opens and
    // this gives nothing; once it can, the routing declines and this gives the destination.
    EXPECT_FALSE(handoff.conversationMoveDestination("Move this chat to Billing.")) << "no project run may move it";

    const struct {
        const char* name;
        std::function<void()> apply;
    } gates[] = {
        {"a folder loads", [&] { workspace.setLoadingWorkspace(true); }},
        {"an attached file", [&] { attachments.attachedFiles.push_back({}); }},
        {"computer work", [&] { computerWork.setComputerWorkActive(true); }},
        {"a scheduled run", [&] { scheduledRun.setRunning(true); }},
        {"the handed-off request",
         [&] {
             // The same chat and the same text as the draft a hand-off prepared. Such a draft must
             // not open the sheet again.
             flow.preparedChatHandoffDraft = {source, "Move this chat to Billing."};
         }},
        {"a project run moves the chat itself", [&] { host.movable = true; }},
    };
    for (const auto& gate : gates) {
        gate.apply();
        EXPECT_FALSE(type("Move this chat to Billing.")) << gate.name;
        EXPECT_FALSE(flow.isPresented()) << gate.name;
        // All gates are lifted after each row, so a refusal in the next one comes from its own
        // gate.
        workspace.setLoadingWorkspace(false);
        attachments.attachedFiles.clear();
        computerWork.setComputerWorkActive(false);
        scheduledRun.setRunning(false);
        flow.preparedChatHandoffDraft.reset();
        host.movable = false;
    }
    host.movable = true;
    EXPECT_EQ(handoff.conversationMoveDestination("Move this chat to Billing."),
              (TessalChatHandoffSelection{billing, billing, std::nullopt}));
    // The quit, which never ends, last.
    host.movable = false;
    host.quitState.beginQuit();
    EXPECT_FALSE(type("Move this chat to Billing.")) << "quitting";
    EXPECT_FALSE(flow.isPresented()) << "quitting";
}

TEST_F(HandoffModel, TheAgentToolsParkAChooserThatOpensOnlyAfterTheReplyCompletes) {
    const auto billing = directory("Billing");
    const auto source = chat("Source").id;
    auto& target = chat("Invoices", billing);
    // This was the last chat added, so the reference still holds here; its id is copied for the
    // later calls.
    target.mode = "Agent";
    const auto targetID = target.id;
    addProject(billing, "Billing");
    host.list.setSelectedID(source);
    // The reply that calls the tools, running in the source chat. Its generation id decides below
    // which reply may open the parked chooser.
    const TessalResponseIdentity response{Uuid::random(), source, Uuid::random()};
    // Built once and passed to every call, so "project-1" means the same project throughout the
    // test.
    const auto context = handoff.chatHandoffToolContext(response);
    ASSERT_EQ(context.projects.size(), 1u);
    const auto call = [&](const std::string& name, DevelopmentJSONObject arguments) {
        return handoff.executeChatHandoffTool(DevelopmentToolCall(name, std::move(arguments), "call"), context);
    };
    // Without a project the tool lists the projects, by a short id and a name and not by their
    // path.
    EXPECT_EQ(call("tessal_list_project_chats", {}).text, "[{\"project_id\":\"project-1\",\"name\":\"Billing\"}]");
    // With a project id the same tool lists the chats of that project, and their ids can be passed
    // on to the prepare tool.
    EXPECT_EQ(call("tessal_list_project_chats", {{"project_id", "project-1"}}).text,
              "[{\"conversation_id\":\"" + targetID.text() + "\",\"title\":\"Invoices\"}]");
    EXPECT_EQ(call("tessal_prepare_chat_handoff", {{"project_id", "project-1"}, {"request", " "}}).text,
              "A saved destination and a bounded request are required.");
    // The arguments are valid this time, so the error comes from the unsent draft: the tool is
    // held to the same readiness as the sheet.
    composer.setDraft("unsent");
    EXPECT_TRUE(call("tessal_prepare_chat_handoff", {{"project_id", "project-1"}, {"request", "Add tests"}}).isError);
    composer.setDraft({});
    EXPECT_FALSE(flow.pendingNativeChatHandoff);

    const auto prepared =
        call("tessal_prepare_chat_handoff",
             {{"project_id", "project-1"}, {"request", "Add tests"}, {"conversation_id", targetID.text()}});
    EXPECT_FALSE(prepared.isError);
    ASSERT_TRUE(flow.pendingNativeChatHandoff);
    // The call succeeded, but it only parks the request; the sheet stays closed while the reply is
    // still being written.
    EXPECT_FALSE(flow.isPresented());
    EXPECT_FALSE(handoff.presentPendingChatHandoff(Uuid::random(), true)) << "another reply";
    // The id is right, but the reply failed, so the chooser is refused and the parked request goes
    // with it.
    EXPECT_FALSE(handoff.presentPendingChatHandoff(response.generationID, false)) << "a reply that did not complete";
    EXPECT_FALSE(flow.pendingNativeChatHandoff) << "dropped with its reply";
    call("tessal_prepare_chat_handoff", {{"project_id", "project-1"}, {"request", "Add tests"}});
    // The other way to drop a parked request: dismissing it by the id of its reply, without trying
    // to present it.
    handoff.dismissPendingChatHandoff(response.generationID);
    EXPECT_FALSE(flow.pendingNativeChatHandoff);
    call("tessal_prepare_chat_handoff",
         {{"project_id", "project-1"}, {"request", "Add tests"}, {"conversation_id", targetID.text()}});
    ASSERT_TRUE(handoff.presentPendingChatHandoff(response.generationID, true));
    ASSERT_TRUE(flow.chatHandoffPresentation());
    // The chat id went through the tool as text and comes back as the same id, so the sheet opens
    // on the existing chat.
    EXPECT_EQ(flow.chatHandoffPresentation()->destination, (TessalChatHandoffSelection{billing, billing, targetID}));
    EXPECT_EQ(flow.chatHandoffPresentation()->initialRequest, "Add tests");

    // A reply that no longer owns the run is cancelled.
    host.ownsResponse = false;
    // Lost ownership ends the call with an exception and not with an error result, even for a tool
    // that just lists. The flag stays off, so this check comes last.
    EXPECT_THROW(call("tessal_list_project_chats", {}), CancellationError);
}

}  // namespace
}  // namespace tessal::test
