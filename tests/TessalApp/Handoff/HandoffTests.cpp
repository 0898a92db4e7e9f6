/*
 * Exercises moving a chat's work elsewhere: continuing it as a copy, handing it off to a chat in
 * another project, and reaching that hand-off from a typed message, a queued message, an agent
 * tool or the sheet. Tests seed a real app model with chats through `start`, register project
 * folders in the sidebar, then drive the model's `handoff()` and check chats, sidebar, selection,
 * draft and error together. Loads and history writes finish later, so a test pumps the executor
 * before it reads their outcome or the history file. Many cases make one step fail and check that
 * the steps before it were undone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Error.h"
#include "Platform/StoragePaths.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Handoff/TessalChatHandoffSheetState.h"
#include "TessalApp/Support/AppTestSupport.h"
#include "TessalApp/Support/SavedChatsAppTest.h"
#include "TessalConversation/History/TessalConversationHistoryStore.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"
#include "support/HostileTitles.h"
#include "support/TestSupport.h"

namespace tessal::test {
namespace {

// The send seam, reachable from the tests.
class HandoffAppModel : public TracedAppModel {
public:
    using AppModel::routeChatHandoffIfRequested;
    using TracedAppModel::TracedAppModel;
};

// Fixture shared by the tests below. `folder` holds both the project directories and
// `storage/conversations.json`, so a test can damage the disk under the running model, and `start`
// must run before any helper that uses `model`.
class Handoff : public SavedChatsAppTest<HandoffAppModel> {
protected:
    // Its time in whole milliseconds, as a hand-off stores it.
    Conversation chat(const std::string& title, std::optional<std::string> workspace = std::nullopt) {
        auto conversation = SavedChatsAppTest::chat(title, std::move(workspace));
        // Tests compare whole conversations with ones the app restored. A finer time here would
        // make such a comparison fail although nothing else differs.
        conversation.updatedAt = handoffDate(conversation.updatedAt);
        return conversation;
    }
    // The folder is created first because `canonical` throws for a path that does not exist. The
    // resolved form matters because tests compare this string directly with the paths the model
    // reports.
    std::string directory(const std::string& name) {
        std::filesystem::create_directories(folder / name);
        return std::filesystem::canonical(folder / name).string();
    }
    // An empty `name` keeps whatever name registration gave the project. The ASSERT ends just this
    // helper when it fails; the calling test carries on.
    void addProject(const std::string& path, const std::string& name = {}) {
        ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& organization) {
            organization.registerProject(path);
            if (!name.empty()) organization.renameProject(path, name);
        }));
    }
    // The history takes no writes, as while it needs recovery: a save is refused at once.
    void refuseHistory(bool refused = true) { model->historySaves().setWritable(!refused); }
    // Writing the history fails on its worker: a folder stands where the file is written.
    void breakHistory() {
        // The regular file has to go first, since a directory cannot be created over it. The inner
        // `x` keeps the folder non-empty, so a plain remove cannot clear it and a later repair
        // needs `remove_all`.
        std::filesystem::remove(folder / "storage" / "conversations.json");
        std::filesystem::create_directories(folder / "storage" / "conversations.json" / "x");
    }
    // The pointer leads into the model's own chat list, so it is good only until that list
    // changes. Tests look the chat up again after a step that adds, removes or restores chats. An
    // unknown id gives null.
    const Conversation* find(const Uuid& id) {
        for (const auto& c : model->chatList()->chats())
            if (c.id == id) return &c;
        return nullptr;
    }
    // Without a conversation id the destination means a new chat in `project`. Tests set
    // `destination.conversationID` afterwards to aim at an existing one.
    TessalChatHandoffRequest request(const Conversation& source, const std::string& project,
                                     const std::string& prompt = "Add invoices") {
        return {{source.id, std::nullopt, std::nullopt, false}, {project, project, std::nullopt}, prompt, false};
    }
    // Turns the callback into a plain return value by pumping the executor until it has run.
    // `result` is captured by reference, which works because this function does not return before
    // the callback has set it.
    bool handOff(const TessalChatHandoffRequest& request) {
        std::optional<bool> result;
        model->handoff()->handOffChat(request, [&](bool ok) { result = ok; });
        executor->runUntil([&] { return result.has_value(); });
        return *result;
    }
};

TEST_F(Handoff, ContinuingCopiesThePlainChatWithNewIdentities) {
    auto source = chat("Plan <b>trip</b>");
    auto question = ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Where?");
    auto answer = ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Rome");
    // A link between two messages, so the copy has to translate the id and not merely carry it
    // over.
    answer.parentResponseID = question.id;
    source.messages = {question, answer};
    // One key names a real message and one names none. The first must come out under the copied
    // message's new id and the second must disappear.
    source.contextByMessageID = std::map<std::string, std::string>{{question.id.text(), "ctx"}, {"junk", "gone"}};
    // The random id matches neither message, so there is nothing in the copy for the compaction to
    // point at.
    source.compaction = TessalConversationCompaction("summary", Uuid::random(), Date::now());
    // An optional that is set but empty, which differs from no queue at all. The copy is expected
    // to have none.
    source.queuedMessages = std::vector<TessalQueuedMessage>{};
    start({source});
    // The source sits in a sidebar folder so that the test can tell whether the copy lands beside
    // it or at the top level. It is registered before the move, within the same sidebar change.
    Uuid folderID;
    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& organization) {
        folderID = organization.createFolder("Trips");
        organization.registerConversation(source.id);
        organization.move(SidebarItem::conversation(source.id), folderID);
    }));
    ASSERT_TRUE(model->handoff()->canContinueChat(source.id));
    // The mode is checked apart from the chat: `canContinueChat` has just said yes, plan mode is
    // still refused, and agent mode succeeds for the same chat below.
    EXPECT_FALSE(model->handoff()->continueChat(source.id, ComposerMode::plan));

    const auto copyID = model->handoff()->continueChat(source.id, ComposerMode::agent);
    ASSERT_TRUE(copyID);
    // The copy is expected at the front of the list, ahead of its source. The reference stays
    // usable because nothing below adds or removes a chat.
    const Conversation& copy = model->chatList()->chats().front();
    EXPECT_EQ(copy.id, *copyID);
    EXPECT_EQ(model->selectedConversationID(), copyID);
    EXPECT_EQ(copy.title, source.title);
    EXPECT_EQ(copy.mode, "Agent");
    EXPECT_FALSE(copy.queuedMessages);
    ASSERT_EQ(copy.messages.size(), 2u);
    EXPECT_NE(copy.messages[0].id, question.id);
    EXPECT_EQ(copy.messages[1].parentResponseID, copy.messages[0].id);
    // Comparing the whole map proves two things at once: "ctx" moved to the new id, and "junk" is
    // gone.
    EXPECT_EQ(copy.contextByMessageID, (std::map<std::string, std::string>{{copy.messages[0].id.text(), "ctx"}}));
    EXPECT_FALSE(copy.compaction) << "its summary named no message of the chat";
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization().folderID(SidebarItem::conversation(copy.id)), folderID);
    // Continuing must only read the source, so every compared field has to equal the value the
    // test seeded, including the dangling compaction and the empty queue.
    EXPECT_EQ(*find(source.id), source);
    // The file is written on a worker. Reading it before the wait could still find the single
    // seeded chat instead of two.
    waitForHistoryWrites(*model, *executor);
    EXPECT_EQ(TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load().size(), 2u);
}

TEST_F(Handoff, AProjectChatContinuesOnlyOnceItsProjectIsOpen) {
    const auto web = directory("Web");
    auto source = chat("Web chat", web);
    start({source});
    addProject(web);
    // The project is registered in the sidebar, but no workspace is held open for its path. The
    // agent test further down adds one to `developmentWorkspaces`, and the same kind of chat then
    // passes.
    EXPECT_FALSE(model->handoff()->canContinueChat(source.id));
    EXPECT_FALSE(model->handoff()->continueChat(source.id, ComposerMode::chat));
    EXPECT_EQ(error(), "Open this project to enable local edits.");
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
}

TEST_F(Handoff, AFailedHistorySaveLeavesNoCopyBehind) {
    auto source = chat("A");
    start({source});
    // `const auto` takes a copy of the organization, so the comparison below is against the state
    // before the attempt and not against the live object.
    const auto sidebar = model->sidebar()->state()->sidebarOrganization();
    refuseHistory();
    // The save is refused within the call, so the undo is complete when it returns and no wait is
    // needed before the checks.
    EXPECT_FALSE(model->handoff()->continueChat(source.id, ComposerMode::chat));
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization(), sidebar);
    EXPECT_FALSE(model->selectedConversationID());

    // A write that fails on its worker is reported; the copy stays for the next save.
    refuseHistory(false);
    // The history accepts writes again before the file is blocked. In the other state the save
    // would be turned away at once and the worker's failure would not be reached.
    breakHistory();
    // This succeeds although the file cannot be written, because the failure arrives after the
    // call has returned. From then on the copy is part of the chat list and is not rolled back.
    const auto copy = model->handoff()->continueChat(source.id, ComposerMode::chat);
    ASSERT_TRUE(copy);
    waitForHistoryWrites(*model, *executor);
    // `rfind` with position 0 tests for a prefix. The text after it comes from the failed write
    // and is left open.
    EXPECT_EQ(error().rfind("Conversation could not be saved: ", 0), 0u) << error();
    EXPECT_TRUE(find(*copy));
    // With the blocking folder out of the way, an ordinary save writes the list as it stands, so
    // both the source and the copy that missed its first write reach the file.
    std::filesystem::remove_all(folder / "storage" / "conversations.json");
    ASSERT_TRUE(model->saveHistory());
    waitForHistoryWrites(*model, *executor);
    EXPECT_EQ(TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load().size(), 2u);
}

// The task checkpoint saved under the first reply of `chat` in `workspace`, if any.
std::optional<TessalDevelopmentTaskState> replyCheckpoint(const DevelopmentWorkspace& workspace,
                                                          const Conversation& chat) {
    // Takes the first assistant message, which is enough here since the chats it is used on hold
    // one question and one answer. A chat without a reply yields nullopt.
    const auto reply = std::find_if(chat.messages.begin(), chat.messages.end(),
                                    [](const ChatMessage& message) { return message.role == "assistant"; });
    if (reply == chat.messages.end()) return std::nullopt;
    // Checkpoints live in a directory per chat, named by the chat's id, and are looked up by the
    // reply's message id. A copy has new ids for both, so its checkpoint cannot be confused with
    // the source's.
    return TessalDevelopmentTaskStore(workspace.taskStateDirectoryURL() / chat.id.text(), workspace.rootURL().string())
        .load(reply->id);
}

TEST_F(Handoff, AnAgentChatContinuesWithItsTaskForked) {
    const auto web = directory("Web");
    auto source = chat("Web chat", web);
    source.mode = "Agent";
    const auto question = ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Fix the build");
    const auto answer = ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "The build is green.");
    source.messages = {question, answer};
    start({source});
    auto workspace = std::make_shared<DevelopmentWorkspace>(web);
    // Stands for the project being open. The map is keyed by the same canonical path that the chat
    // carries as its workspace.
    model->workspace()->state()->developmentWorkspaces[web] = workspace;
    // The task takes the reply's id as its own, which is what ties the checkpoint to that message.
    // Under another id `replyCheckpoint` would not find it.
    auto task = TessalDevelopmentTaskState(TessalDevelopmentTaskIdentity{answer.id, web, "Fix the build", Date::now()});
    TessalDevelopmentTaskStore(workspace->taskStateDirectoryURL() / source.id.text(), web).save(task);
    addProject(web);
    ASSERT_TRUE(model->handoff()->canContinueChat(source.id));

    // The history cannot be saved: the forked checkpoint is taken back with the sidebar.
    const auto sidebar = model->sidebar()->state()->sidebarOrganization();
    // The forked checkpoint belongs to a copy that is about to be dropped, so files, sidebar and
    // chat list all have to return to where they were.
    refuseHistory();
    EXPECT_FALSE(model->handoff()->continueChat(source.id, ComposerMode::agent));
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization(), sidebar);
    // Counts only directories that hold something. The undo may leave an empty directory for the
    // dropped copy without failing the test, while a leftover checkpoint would raise the count to
    // 2.
    std::size_t chatsWithCheckpoints = 0;
    for (const auto& entry : std::filesystem::directory_iterator(workspace->taskStateDirectoryURL()))
        chatsWithCheckpoints += !std::filesystem::is_empty(entry.path());
    EXPECT_EQ(chatsWithCheckpoints, 1u) << "only the source's";

    // Saved: the copy's reply carries the forked task, the source's stays as it was.
    refuseHistory(false);
    // The same source is continued again, so the earlier refusal must not have left anything that
    // blocks a second attempt.
    const auto copyID = model->handoff()->continueChat(source.id, ComposerMode::agent);
    ASSERT_TRUE(copyID) << error();
    const Conversation* copy = find(*copyID);
    ASSERT_NE(copy, nullptr);
    const auto forked = replyCheckpoint(*workspace, *copy);
    ASSERT_TRUE(forked);
    // Message 1 is the answer, as in the source. The fork must follow the answer's new id, or the
    // copy's reply would have no task.
    EXPECT_EQ(forked->id(), copy->messages[1].id);
    EXPECT_EQ(forked->lifecycle.detail,
              "Forked by the user. Verify current files before continuing; do not replay actions.");
    // Also fails if the source's checkpoint is missing, because an empty optional does not equal a
    // task.
    EXPECT_EQ(replyCheckpoint(*workspace, source), task);
}

// The checkpoint cannot be written once the sidebar took the copy: the sidebar is put back
// and the checkpoint's own error is the one shown.
TEST_F(Handoff, AFailedCheckpointLeavesNoCopyBehind) {
    const auto web = directory("Web");
    auto source = chat("Web chat", web);
    const auto answer = ChatMessage(Uuid::random(), TessalChatMessageRole::assistant, "Done.");
    source.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Fix the build"), answer};
    start({source});
    auto workspace = std::make_shared<DevelopmentWorkspace>(web);
    model->workspace()->state()->developmentWorkspaces[web] = workspace;
    TessalDevelopmentTaskStore(workspace->taskStateDirectoryURL() / source.id.text(), web)
        .save(TessalDevelopmentTaskState(TessalDevelopmentTaskIdentity{answer.id, web, "Fix the build", Date::now()}));
    addProject(web);
    const auto sidebar = model->sidebar()->state()->sidebarOrganization();
    // The seeded history has to be on disk before it is read as the baseline. A write still under
    // way could make the later comparison fail for no fault of the hand-off.
    waitForHistoryWrites(*model, *executor);
    const auto history = TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load();
    // A file where the checkpoints go, put there as the sidebar changes.
    const auto states = workspace->taskStateDirectoryURL();
    // Only the first sidebar change swaps the folder for a file. On a second change, such as the
    // sidebar being put back, the rename would try to move that file onto the existing `moved`
    // folder and throw.
    bool blocked = false;
    // The signal is the only hook between the two steps: checkpoints are still writable when
    // `continueChat` begins and no longer writable once the sidebar has accepted the copy.
    const auto blocking = QObject::connect(model->sidebar()->state(), &TessalSidebarState::changed, [&] {
        if (std::exchange(blocked, true)) return;
        std::filesystem::rename(states, folder / "moved");
        std::ofstream(states) << "not a folder";
    });
    EXPECT_FALSE(model->handoff()->continueChat(source.id, ComposerMode::agent));
    // The lambda refers to locals of this test and must not stay connected beyond them.
    QObject::disconnect(blocking);
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization(), sidebar);
    // Shows that the sidebar step was really reached. Without it the test would also pass if
    // `continueChat` had refused at the start, when there is nothing to undo.
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(error().empty());
    waitForHistoryWrites(*model, *executor);
    // The copy must not have reached the file either, so the stored history equals the baseline
    // exactly.
    EXPECT_EQ(TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load(), history);
}

TEST_F(Handoff, EachReadinessCheckAloneBlocksPreparation) {
    auto source = chat("Source");
    auto queued = chat("Queued");
    queued.queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    start({source, queued});
    const TessalChatHandoffPresentation presentation{source.id, std::nullopt, std::nullopt, false};
    // One entry per condition. The loop restores all of them after every entry, so a new condition
    // needs its own reset there, or it will also block the entries that follow.
    const std::function<void()> breaks[] = {
        [&] { model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.archiveConversations({source.id}); }); },
        [&] { model->composer()->setDraft("unsent"); },
        [&] { model->agentTools()->setComputerWorkActive(true); },
        [&] { model->composer()->setPendingSteeringIDs({Uuid::random()}); },
        [&] { model->selectChatID(queued.id, false); },
        [&] { model->attachments()->state()->attachedFiles.push_back({}); },
        [&] { model->workspace()->state()->setLoadingWorkspace(true); },
    };
    for (std::size_t i = 0; i < std::size(breaks); ++i) {
        // Undoes the entry that selects the queued chat; the other entries are reset at the end of
        // the loop body.
        model->selectChatID(source.id, false);
        // Proves that the previous round was fully reset. Otherwise the refusal below could come
        // from an earlier entry and not from entry `i`.
        ASSERT_TRUE(model->handoff()->canPrepareChatHandoff(presentation)) << i;
        breaks[i]();
        EXPECT_FALSE(model->handoff()->canPrepareChatHandoff(presentation)) << i;
        // Runs in every round, so it is also applied to a source that was not archived.
        model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.restoreConversation(source.id); });
        model->composer()->setDraft({});
        model->agentTools()->setComputerWorkActive(false);
        model->composer()->setPendingSteeringIDs({});
        model->attachments()->state()->attachedFiles.clear();
        model->workspace()->state()->setLoadingWorkspace(false);
    }
    // A typed request the sheet was opened with is not an unsent draft.
    model->selectChatID(source.id, false);
    // The spaces and the line break around the draft do not count: it still matches the request
    // "Move this chat to Web" that the presentation carries.
    model->composer()->setDraft(" Move this chat to Web \n");
    EXPECT_TRUE(model->handoff()->canPrepareChatHandoff({source.id, "Move this chat to Web", std::nullopt, true}));
}

TEST_F(Handoff, PreparingWritesTheDestinationAndUndoingRestoresIt) {
    const auto billing = directory("Billing");
    auto source = chat("Source");
    source.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Build the <b>invoice</b> page")};
    auto existing = chat("Existing", billing);
    existing.mode = "Agent";
    start({source, existing});
    addProject(billing);
    // The existing chat is known to the sidebar beforehand, so undoing a hand-off to it has no
    // entry to take away. For the new destination the entry must go.
    model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.registerConversation(existing.id); });
    // With no request given, the default comes from the user's message. The tags stay as typed.
    EXPECT_EQ(model->handoff()->chatHandoffDefaultRequest({source.id, std::nullopt, std::nullopt, false}),
              "Build the <b>invoice</b> page");

    // A new destination: titled from the request, one quoted reference message.
    const auto created = model->handoff()->prepareChatHandoff(request(source, billing, "  " + std::string(60, 'r')));
    ASSERT_TRUE(created);
    const auto* written = find(created->destination.id);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->title, std::string(54, 'r'));
    EXPECT_EQ(written->mode, "Agent");
    ASSERT_EQ(written->messages.size(), 1u);
    EXPECT_EQ(written->messages[0].role, "assistant");
    EXPECT_EQ(written->messages[0].content.rfind("Context from another chat\n\n", 0), 0u);
    // The bound is in bytes and includes the heading line, so quoted text in a multi-byte script
    // reaches it with fewer characters.
    EXPECT_LE(written->messages[0].content.size(), 3600u);

    // The undo survives a save and a reload: the dates are whole milliseconds.
    waitForHistoryWrites(*model, *executor);
    const auto reloaded = TessalConversationHistoryStore{folder / "storage" / "conversations.json"}.load();
    const auto again = std::find_if(reloaded.begin(), reloaded.end(),
                                    [&](const Conversation& c) { return c.id == created->destination.id; });
    ASSERT_NE(again, reloaded.end());
    // `matches` decides whether an undo may proceed. If the prepared value held a finer time than
    // the file keeps, the reloaded chat would look edited and the undo would leave it in place.
    EXPECT_TRUE(created->matches(*again));
    // For a destination made by the preparation, undoing means removing the chat itself and its
    // sidebar entry.
    model->handoff()->restorePreparedChatHandoff(*created);
    EXPECT_FALSE(find(created->destination.id));
    EXPECT_FALSE(
        model->sidebar()->state()->sidebarOrganization().contains(SidebarItem::conversation(created->destination.id)));

    // An existing destination keeps its title and gains exactly one message.
    auto choice = request(source, billing);
    // An id here switches from making a chat to adding to one. The project and folder in the
    // selection still have to fit that chat.
    choice.destination.conversationID = existing.id;
    const auto updated = model->handoff()->prepareChatHandoff(choice);
    ASSERT_TRUE(updated);
    EXPECT_EQ(find(existing.id)->title, "Existing");
    EXPECT_EQ(find(existing.id)->messages.size(), 1u);
    model->handoff()->restorePreparedChatHandoff(*updated);
    // The undo has to restore everything the preparation touched, not just drop the message,
    // because the whole conversation is compared.
    EXPECT_EQ(*find(existing.id), existing);

    // A destination changed since is left alone.
    const auto later = model->handoff()->prepareChatHandoff(choice);
    ASSERT_TRUE(later);
    // Any difference from what was prepared is enough, even an unread mark. The message added by
    // `later` then stays: the chat had 0 after the last undo and keeps 1 now.
    model->conversations()->setChatUnread(existing.id, true);
    model->handoff()->restorePreparedChatHandoff(*later);
    EXPECT_EQ(find(existing.id)->messages.size(), 1u);
}

TEST_F(Handoff, PreparationRefusesWhatIsNoLongerAvailable) {
    const auto billing = directory("Billing");
    const auto web = directory("Web");
    auto source = chat("Source", web);
    start({source});
    addProject(billing);
    addProject(web);
    const std::string unavailable = "The selected project or chat is no longer available.";
    struct Row {
        std::string name;
        TessalChatHandoffRequest request;
        std::string error;
    };
    // The source already belongs to Web, so handing it to Web is refused even though that project
    // exists and is registered.
    auto own = request(source, web);
    auto missingChat = request(source, billing);
    missingChat.destination.conversationID = Uuid::random();
    auto otherFolder = request(source, billing);
    // The project is Billing but the folder is Web. Both exist, so this row shows that the pair is
    // checked and not just the two parts.
    otherFolder.destination.workspacePath = web;
    const Row rows[] = {
        {"own project", own, unavailable},
        {"unknown chat", missingChat, unavailable},
        {"folder of another project", otherFolder, unavailable},
        {"only continue", request(source, billing, "continue"),
         "Describe the task to hand off instead of only asking to continue."},
        {"3,001 characters", request(source, billing, std::string(3001, 'x')),
         "Shorten the request before handing it off."},
    };
    for (const auto& row : rows) {
        // Clears the previous row's message. Several rows expect the same text, and a stale one
        // would hide a refusal that set no error.
        model->setErrorMessage(std::nullopt);
        EXPECT_FALSE(model->handoff()->prepareChatHandoff(row.request)) << row.name;
        EXPECT_EQ(error(), row.error) << row.name;
        // A refusal must come before anything is written: the source remains the only chat.
        EXPECT_EQ(model->chatList()->chats().size(), 1u) << row.name;
    }
    std::filesystem::remove_all(billing);
    // Billing is still registered in the sidebar but its folder is gone, so it is no longer
    // offered. Web is listed although it is the source's own project; leaving that one out is up
    // to the caller, as the sheet does.
    EXPECT_EQ(model->handoff()->chatHandoffProjects(), (std::vector<std::string>{web}));
    EXPECT_FALSE(model->handoff()->prepareChatHandoff(request(source, billing)));
    EXPECT_EQ(error(), unavailable);
}

TEST_F(Handoff, AFailedSaveUndoesThePreparation) {
    const auto billing = directory("Billing");
    auto source = chat("Source");
    start({source});
    addProject(billing);
    // Taken after the project is added, so it differs from the final state only if the failed
    // preparation leaves something behind.
    const auto sidebar = model->sidebar()->state()->sidebarOrganization();
    refuseHistory();
    EXPECT_FALSE(model->handoff()->prepareChatHandoff(request(source, billing)));
    // Here the refused save is reported with the hand-off's own wording, not with the prefix used
    // when a write fails on the worker.
    EXPECT_EQ(error(), "The chat could not be handed off while conversation history needs recovery.");
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    EXPECT_EQ(model->sidebar()->state()->sidebarOrganization(), sidebar);
}

TEST_F(Handoff, HandingOffOpensTheDestinationWithTheRequestAsItsDraft) {
    const auto billing = directory("Billing");
    auto source = chat("Source");
    start({source});
    addProject(billing);
    model->selectChatID(source.id, false);
    // The request is padded on purpose. The draft and the remembered request below must both read
    // "Add invoices", without the space and the line break.
    ASSERT_TRUE(handOff(request(source, billing, " Add invoices \n")));
    const auto destination = model->selectedConversationID();
    ASSERT_TRUE(destination);
    EXPECT_NE(*destination, source.id);
    EXPECT_EQ(model->composer()->draft(), "Add invoices");
    EXPECT_EQ(model->workspace()->state()->workspaceURL()->string(), billing);
    EXPECT_EQ(model->workspace()->state()->selectedProjectPath(), billing);
    // The flow remembers which request it prepared. The send seam consults this so that the user's
    // own hand-off text is not turned into another sheet.
    ASSERT_TRUE(model->handoff()->flow()->preparedChatHandoffDraft);
    EXPECT_EQ(model->handoff()->flow()->preparedChatHandoffDraft->request, "Add invoices");
    // The handed-off request is sent as it stands, not diverted again.
    model->composer()->setDraft("Move this chat to Billing.");
    EXPECT_FALSE(model->routeChatHandoffIfRequested()) << "already in that project";
}

TEST_F(Handoff, ASelectionChangeDuringTheLoadFailsAndLeavesTheNewChatAlone) {
    const auto billing = directory("Billing");
    auto source = chat("Source");
    auto other = chat("Other");
    start({source, other});
    addProject(billing);
    model->selectChatID(source.id, false);
    model->composer()->setDraft({});
    std::optional<bool> result;
    model->handoff()->handOffChat(request(source, billing), [&](bool ok) { result = ok; });
    // The callback must not have run yet, or the selection change below would come after the
    // hand-off and not during it.
    ASSERT_FALSE(result) << "the load is still running";
    // Done while the load waits on the executor. When it resumes, the hand-off has to notice that
    // the selected chat is another one and must not switch away from it or replace its draft.
    model->selectChatID(other.id, false);
    model->composer()->setDraft("mine");
    executor->runUntil([&] { return result.has_value(); });
    EXPECT_FALSE(*result);
    EXPECT_EQ(model->selectedConversationID(), other.id);
    EXPECT_EQ(model->composer()->draft(), "mine");
    // Only the two seeded chats remain, so the destination prepared before the load was removed
    // again.
    EXPECT_EQ(model->chatList()->chats().size(), 2u);
    EXPECT_EQ(error(), "The selected project or chat is no longer available.");
}

TEST_F(Handoff, AFailedActivationPutsTheUserBack) {
    const auto billing = directory("Billing");
    const auto web = directory("Web");
    auto source = chat("Source", web);
    start({source});
    addProject(web);
    addProject(billing);
    const std::string unavailable = "The selected project or chat is no longer available.";

    // Refused before the switch (an attachment is still being added): nothing stays.
    model->selectChatID(source.id, false);
    // An id with no attachment behind it is enough: the set being non-empty is what counts as an
    // attachment still on its way.
    model->attachments()->state()->pendingAttachments.insert(Uuid::random());
    EXPECT_FALSE(handOff(request(source, billing)));
    EXPECT_EQ(model->selectedConversationID(), source.id);
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    EXPECT_EQ(error(), unavailable);
    // Cleared so that the second scenario reaches the project load instead of failing at the same
    // place.
    model->attachments()->state()->pendingAttachments.clear();

    // No chat selected and Web open: an error shown during the load is the one that stays,
    // and the user is back on a new chat with Web, its project and the mode.
    bool loaded = false;
    // The folder load is asynchronous too. The test waits for it so that Web is really the open
    // workspace the user has to be returned to.
    model->workspace()->loadWorkspaceFolder(web, std::nullopt, std::nullopt, web, [&] { loaded = true; });
    executor->runUntil([&] { return loaded; });
    // Leaves no chat selected while Web stays open, so there is no conversation id to go back to
    // and the workspace, project and mode have to be restored by themselves.
    model->conversations()->newConversation();
    model->composer()->setMode(ComposerMode::chat);
    std::optional<bool> result;
    model->handoff()->handOffChat(request(source, billing), [&](bool ok) { result = ok; });
    // Set between the start and the first pump of the executor, so it counts as an error from the
    // load. The general "no longer available" text must not replace it.
    model->setErrorMessage("The folder could not be read.");
    executor->runUntil([&] { return result.has_value(); });
    EXPECT_FALSE(*result);
    EXPECT_EQ(error(), "The folder could not be read.");
    EXPECT_FALSE(model->selectedConversationID());
    // The prepared Billing chat is gone as well, leaving just the source.
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    ASSERT_TRUE(model->workspace()->state()->workspaceURL());
    EXPECT_EQ(model->workspace()->state()->workspaceURL()->string(), web);
    EXPECT_EQ(model->workspace()->state()->selectedProjectPath(), web);
    EXPECT_EQ(model->composer()->mode(), ComposerMode::chat);
}

TEST_F(Handoff, ARecognisedRequestOpensTheSheetInsteadOfSending) {
    const auto billing = directory("Billing");
    const auto web = directory("Web");
    auto source = chat("Source", web);
    auto queued = chat("Queued");
    queued.queuedMessages = std::vector<TessalQueuedMessage>{{Uuid::random(), "later"}};
    start({source, queued});
    // The projects get explicit names because a typed request refers to a project by name. The
    // match then has to be turned into the folder's path.
    addProject(billing, "Billing");
    addProject(web, "Web");
    // A function rather than a stored reference, so every check sees the current presentation
    // after `type` has replaced it.
    const auto presentation = [&] { return model->handoff()->flow()->chatHandoffPresentation(); };
    // Closes any open sheet before typing. A presentation seen afterwards can then only come from
    // this text. The result tells whether the message was diverted to the sheet instead of being
    // sent.
    const auto type = [&](const std::string& text) {
        model->handoff()->flow()->setChatHandoffPresentation(std::nullopt);
        model->composer()->setDraft(text);
        return model->routeChatHandoffIfRequested();
    };
    EXPECT_FALSE(type("Move this chat to Billing.")) << "no chat selected";
    model->selectChatID(source.id, false);
    model->composer()->setMode(ComposerMode::chat);
    EXPECT_FALSE(type("Please summarise this."));
    EXPECT_FALSE(type("Move this chat to Web.")) << "its own project";
    // The same sentence inside backquotes is taken as quoted text and not as a request.
    EXPECT_FALSE(type("`move this chat to Billing`"));
    ASSERT_TRUE(type("Move this chat to Billing."));
    ASSERT_TRUE(presentation());
    EXPECT_EQ(presentation()->initialRequest, "Move this chat to Billing.");
    // "Billing" is resolved to the project's folder, and no chat is named, so the destination is a
    // new one there.
    EXPECT_EQ(presentation()->destination, (TessalChatHandoffSelection{billing, billing, std::nullopt}));
    EXPECT_FALSE(presentation()->requiresDestinationSelection);
    ASSERT_TRUE(type("Move this chat to another project."));
    // A request without a project name still opens the sheet, but with no destination filled in,
    // and it marks that the user has to choose one.
    EXPECT_FALSE(presentation()->destination);
    EXPECT_TRUE(presentation()->requiresDestinationSelection);
    // Each gate alone lets the message go through the ordinary send.
    const std::function<void()> gates[] = {
        [&] { model->workspace()->state()->setLoadingWorkspace(true); },
        [&] {
            model->composer()->beginQueuedMessageEdit({Uuid::random(), "edit"});
        },
        [&] { model->attachments()->state()->attachedFiles.push_back({}); },
        [&] { model->agentTools()->setComputerWorkActive(true); },
        [&] { model->selectChatID(queued.id, false); },
        [&] { model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.archiveConversations({source.id}); }); },
        [&] {
            // Same chat and same text as the draft typed below, as after a finished hand-off. This
            // is the case that keeps a prepared request from being diverted a second time.
            model->handoff()->flow()->preparedChatHandoffDraft = {source.id, "Move this chat to Billing."};
        },
        [&] { model->schedules()->runs()->runningState()->setRunning(true); },
    };
    // The text typed in each round is the one that opened the sheet above, so a false result is
    // due to the gate. All gates are lifted at the end of the body, and a new one needs its own
    // line there.
    for (std::size_t i = 0; i < std::size(gates); ++i) {
        // Selecting the source again undoes the gate that moved to the queued chat. The mode is
        // set again too, so each round starts from the state in which the text was recognised.
        model->selectChatID(source.id, false);
        model->composer()->setMode(ComposerMode::chat);
        gates[i]();
        EXPECT_FALSE(type("Move this chat to Billing.")) << i;
        model->workspace()->state()->setLoadingWorkspace(false);
        model->composer()->cancelQueuedMessageEdit();
        model->attachments()->state()->attachedFiles.clear();
        model->agentTools()->setComputerWorkActive(false);
        model->sidebar()->changeSidebar([&](SidebarOrganization& o) { o.restoreConversation(source.id); });
        model->handoff()->flow()->preparedChatHandoffDraft.reset();
        model->schedules()->runs()->runningState()->setRunning(false);
    }
}

// Typed while a reply ran, the request was queued; when the reply ends it opens the
// hand-off sheet and leaves the queue, never reaching a model or the desktop tools.
TEST_F(Handoff, AQueuedRequestOpensTheSheetWhenTheReplyEnds) {
    const auto billing = directory("Billing");
    auto source = chat("Source");
    // Seeded directly in the stored chat, as though it had been typed while a reply was running.
    // It names the project within a longer phrase, "the Billing project".
    source.queuedMessages =
        std::vector<TessalQueuedMessage>{{Uuid::random(), "Move this chat to the Billing project."}};
    start({source});
    addProject(billing, "Billing");
    model->selectChatID(source.id, false);
    model->composer()->setMode(ComposerMode::chat);
    // Plays the end of a successful reply, the moment at which the queue is looked at. What
    // follows from it runs on the executor, hence the wait until it is idle.
    model->queue()->finishQueuedMessageRun(true);
    executor->runUntilIdle();
    const auto& presentation = model->handoff()->flow()->chatHandoffPresentation();
    ASSERT_TRUE(presentation);
    EXPECT_EQ(presentation->initialRequest, "Move this chat to the Billing project.");
    EXPECT_EQ(presentation->destination, (TessalChatHandoffSelection{billing, billing, std::nullopt}));
    const auto* after = find(source.id);
    ASSERT_NE(after, nullptr);
    // No queue and an empty queue both mean that the message has left it.
    EXPECT_TRUE(!after->queuedMessages || after->queuedMessages->empty());
    // With the queue empty, this and the next check rule out the other way a message could have
    // left it: by being sent.
    EXPECT_FALSE(model->foregroundRun()->isGenerating());
    EXPECT_FALSE(model->agentTools()->pendingAgentGoal());
}

TEST_F(Handoff, TheAgentToolsListProjectsAndParkTheChooserUntilTheReplyCompletes) {
    auto source = chat("Source");
    std::vector<Conversation> chats{source};
    std::vector<std::string> paths;
    // One folder more than the 50 projects a tool context offers. The zero in p00 to p09 keeps
    // alphabetical and numerical order the same, so project-1 is p00 and project-2 is p01.
    for (int index = 0; index < 51; ++index)
        paths.push_back(directory("p" + std::string(index < 10 ? "0" : "") + std::to_string(index)));
    // One chat more than the 40 a listing returns, all in p00. The times grow with the index,
    // which makes Chat 40 the latest at 1040 seconds.
    for (int index = 0; index < 41; ++index) {
        auto c = chat("Chat " + std::to_string(index), paths[0]);
        c.updatedAt = handoffDate(Date::fromReferenceSeconds(1000 + index));
        chats.push_back(c);
    }
    start(chats);
    ASSERT_TRUE(model->sidebar()->changeSidebar([&](SidebarOrganization& o) {
        for (const auto& path : paths) o.registerProject(path);
        for (const auto& c : chats) o.registerConversation(c.id);
    }));
    model->selectChatID(source.id, false);
    const TessalResponseIdentity response{Uuid::random(), source.id, Uuid::random()};
    // The tool context is tied to a reply in progress, so the run has to begin first. Once it
    // completes, the same context no longer works, as the last check shows.
    model->foregroundRun()->begin(response, std::nullopt);
    const auto context = model->handoff()->chatHandoffToolContext(response);
    // 51 projects are registered and 50 are offered. The ids are running numbers from 1, so the
    // last is project-50.
    ASSERT_EQ(context.projects.size(), 50u);
    EXPECT_EQ(context.projects.back().id, "project-50");
    const auto call = [&](const std::string& name, DevelopmentJSONObject arguments) {
        return model->handoff()->executeChatHandoffTool(DevelopmentToolCall(name, std::move(arguments), "call"),
                                                        context);
    };
    const auto list = call("tessal_list_project_chats", {});
    // Without arguments the tool lists projects; with a `project_id` it lists that project's
    // chats.
    EXPECT_FALSE(list.isError);
    EXPECT_EQ(list.text.rfind("[{\"project_id\":\"project-1\",\"name\":\"p00\"},", 0), 0u);
    // The agent gets to see numbered ids and names only. The folder that every test project lies
    // in must not appear anywhere in the text.
    EXPECT_EQ(list.text.find(folder.path().string()), std::string::npos) << "no paths";
    const auto listed = call("tessal_list_project_chats", {{"project_id", "project-1"}});
    // Each listed chat is one JSON object, and the titles contain no brace, so counting opening
    // braces counts the chats.
    EXPECT_EQ(std::count(listed.text.begin(), listed.text.end(), '{'), 40);
    // The list is headed by the chat with the latest time. It was also added last, so
    // `chats.back()` is the same one.
    EXPECT_EQ(listed.text.rfind("[{\"conversation_id\":\"" + chats.back().id.text() + "\",\"title\":\"Chat 40\"}", 0),
              0u);
    // The number 1 is refused and not read as "project-1". Wrong input comes back as text the
    // agent can act on, not as an exception.
    EXPECT_EQ(call("tessal_list_project_chats", {{"project_id", 1}}).text,
              "Choose a project_id returned by tessal_list_project_chats.");
    EXPECT_EQ(call("tessal_list_project_chats", {{"extra", "x"}}).text, "Unexpected arguments.");
    EXPECT_EQ(call("tessal_prepare_chat_handoff", {{"project_id", "project-2"}}).text,
              "A saved destination and a bounded request are required.");
    EXPECT_EQ(call("tessal_prepare_chat_handoff",
                   {{"project_id", "project-2"}, {"request", "Add tests"}, {"conversation_id", "nope"}})
                  .text,
              "The destination chat is unavailable or busy.");
    // None of the refused calls may leave a chooser behind, or one would open when the reply ends.
    EXPECT_FALSE(model->handoff()->flow()->pendingNativeChatHandoff);

    // No conversation id is given, so the chooser will offer a new chat in project-2, which is
    // `paths[1]`.
    const auto prepared = call("tessal_prepare_chat_handoff", {{"project_id", "project-2"}, {"request", "Add tests"}});
    EXPECT_FALSE(prepared.isError);
    ASSERT_TRUE(model->handoff()->flow()->pendingNativeChatHandoff);
    EXPECT_FALSE(model->handoff()->flow()->isPresented()) << "not while the reply runs";
    // The parked chooser belongs to the generation that asked for it. Another id neither opens it
    // nor uses it up.
    EXPECT_FALSE(model->handoff()->presentPendingChatHandoff(Uuid::random(), true));
    EXPECT_TRUE(model->handoff()->flow()->pendingNativeChatHandoff) << "another generation leaves it parked";
    // The reply is completed before presenting, which is the order the chooser is parked for.
    model->foregroundRun()->complete(response.generationID);
    EXPECT_TRUE(model->handoff()->presentPendingChatHandoff(response.generationID, true));
    const auto& shown = model->handoff()->flow()->chatHandoffPresentation();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->destination, (TessalChatHandoffSelection{paths[1], paths[1], std::nullopt}));
    EXPECT_EQ(shown->initialRequest, "Add tests");

    // A stopped reply drops its chooser.
    model->handoff()->flow()->setChatHandoffPresentation(std::nullopt);
    // The same response identity is begun again because `context` was made for it; the tool call
    // below would not run for another one.
    model->foregroundRun()->begin(response, std::nullopt);
    call("tessal_prepare_chat_handoff", {{"project_id", "project-2"}, {"request", "Add tests"}});
    // Dismissing must come before the reply ends. After it, presenting with the very same
    // generation id finds nothing.
    model->handoff()->dismissPendingChatHandoff(response.generationID);
    EXPECT_FALSE(model->handoff()->presentPendingChatHandoff(response.generationID, true));
    EXPECT_FALSE(model->handoff()->flow()->isPresented());
    model->foregroundRun()->complete(response.generationID);
    // A call that comes after the reply has ended is cancelled by exception. It does not return an
    // error text, since no reply is left to read it.
    EXPECT_THROW(call("tessal_list_project_chats", {}), CancellationError);
}

// The sheet's lists draw each stored title and project name on one line, the controls
// dropped, as the sidebar does; the rows still carry the chat's identity.
TEST_F(Handoff, TheSheetsListsDrawStoredTitlesOnOneLine) {
    const auto web = directory("Web");
    std::vector<std::string> projects{directory("Billing")};
    std::vector<Conversation> chats{chat("Source", web)};
    // Adds one chat for every hostile title, in the same order, so title `index` belongs to
    // `chats[index + 1]`; the source takes position 0.
    for (const auto& row : hostileTitles()) {
        chats.push_back(chat(row.stored, projects.front()));
        // A project takes its folder's name; a project's path holds no control code.
        const bool controlCode = std::any_of(row.stored.begin(), row.stored.end(),
                                             [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
        // U+0085 and U+0090 are control codes too, but in UTF-8 they take two bytes, both above
        // 0x7F, so the byte check misses them. That check casts to unsigned char because a signed
        // one would turn such bytes negative and thus below 0x20.
        if (!controlCode && row.stored.find("\u0085") == std::string::npos &&
            row.stored.find("\u0090") == std::string::npos)
            projects.push_back(directory("p-" + row.stored));
    }
    start(chats);
    addProject(web);
    for (const auto& path : projects) addProject(path);
    model->selectChatID(chats.front().id, false);

    // Opened with Billing as the destination, because the chat rows belong to the chosen project
    // and all hostile titles were put there.
    TessalChatHandoffSheetState sheet(
        model->handoff(), {chats.front().id, std::nullopt,
                           TessalChatHandoffSelection{projects.front(), projects.front(), std::nullopt}, false});
    // Keyed by the row's value, which is the chat's id. Titles could not serve as keys, since they
    // are the text under test. Rows that stand for something other than these chats do no harm.
    std::map<QString, QString> titles;
    for (const auto& row : sheet.chatRows()) {
        const auto map = row.toMap();
        titles[map.value("value").toString()] = map.value("title").toString();
    }
    for (std::size_t index = 0; index < hostileTitles().size(); ++index) {
        const auto& row = hostileTitles()[index];
        const auto id = QString::fromStdString(chats[index + 1].id.text());
        ASSERT_TRUE(titles.count(id)) << row.what;
        // Compared with the expected text of each title, so a title that lost too much fails just
        // as one that kept a control code does.
        EXPECT_EQ(titles[id].toStdString(), row.shown) << row.what;
    }
    // A project's name and folder, each named after a hostile folder, on one line too.
    const auto projectRows = sheet.projectRows();
    // Web is registered but not in `projects`. The counts agree only if the sheet leaves out the
    // source's own project and keeps all others.
    EXPECT_EQ(projectRows.size(), static_cast<qsizetype>(projects.size()));
    for (const auto& row : projectRows) {
        const QString title = row.toMap().value("title").toString();
        EXPECT_FALSE(holdsTitleControl(title.toStdU16String())) << title.toStdString();
    }
}

TEST_F(Handoff, TheSheetChoosesValidatesAndStartsTheRequest) {
    const auto billing = directory("Billing");
    const auto web = directory("Web");
    auto source = chat("Source", web);
    source.messages = {ChatMessage(Uuid::random(), TessalChatMessageRole::user, "Ship it")};
    start({source});
    addProject(web);
    addProject(billing);
    model->selectChatID(source.id, false);

    // Without a destination: the first offered project (never the source's own), a new chat.
    TessalChatHandoffSheetState sheet(model->handoff(), {source.id, std::nullopt, std::nullopt, false});
    EXPECT_EQ(sheet.projects(), (std::vector<std::string>{billing}));
    EXPECT_EQ(sheet.selection(), (TessalChatHandoffSelection{billing, billing, std::nullopt}));
    EXPECT_EQ(sheet.request(), "Ship it");
    EXPECT_TRUE(sheet.canSubmit());
    // Spaces alone count as no request, so the sheet cannot be submitted until real text is back.
    sheet.setRequest("   ");
    EXPECT_FALSE(sheet.canSubmit());
    sheet.setRequest("Ship it");

    // A destination that is gone: the error until the user chooses again.
    TessalChatHandoffSheetState stale(
        model->handoff(), {source.id, std::nullopt, TessalChatHandoffSelection{"/gone", "/gone", {}}, false});
    EXPECT_EQ(stale.error(), "The selected project or chat is no longer available.");
    EXPECT_FALSE(stale.canSubmit());
    // Choosing a project is what clears the error. The sheet does not move to another destination
    // by itself, or the request could go somewhere the user had not picked.
    stale.chooseProject(1);
    EXPECT_EQ(stale.error(), "");
    EXPECT_TRUE(stale.canSubmit());

    // A folder deleted after the sheet looked: pressing says so and changes nothing.
    std::filesystem::remove_all(billing);
    EXPECT_FALSE(sheet.submit());
    EXPECT_EQ(sheet.error(), "The selected project or chat is no longer available.");
    // The message is expected both in the sheet and on the model, so either place can show it.
    EXPECT_EQ(error(), "The selected project or chat is no longer available.");
    EXPECT_EQ(model->chatList()->chats().size(), 1u);
    // Brings the folder back under the same path, so the sheet that just failed can be submitted
    // again with its selection unchanged.
    directory("Billing");

    // Starting at once without a usable model: nothing is sent, the ready line shows.
    model->selection()->removeModels();
    // An error that was there before the submit must not be taken for a failure of this hand-off.
    model->setErrorMessage("an unrelated banner");
    ASSERT_TRUE(sheet.submit());
    // The status passes through "Opening project…" first. Waiting merely for some status would
    // stop there, before the destination is open.
    executor->runUntil(
        [&] { return model->statusMessage().has_value() && *model->statusMessage() != "Opening project…"; });
    EXPECT_EQ(model->statusMessage(), "The handoff draft is ready. Choose an available model to start.");
    // The request was not sent but waits as the draft of the new chat, so the user can pick a
    // model and send it.
    EXPECT_EQ(model->composer()->draft(), "Ship it");
    EXPECT_NE(model->selectedConversationID(), source.id);
}

}  // namespace
}  // namespace tessal::test
