// The sidebar organisation: loading and migrating it at start, and every change to it
// through changeSidebar, which publishes a changed copy and has the store writer save it,
// and reports failures once.

#include "TessalApp/Sidebar/TessalSidebarModel.h"

#include <QPointer>
#include <algorithm>
#include <filesystem>

#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Workspace/TessalWorkspaceState.h"
#include "TessalConversation/History/Conversation.h"
#include "TessalCore/Organisation/SidebarOrganizationError.h"
#include "TessalCore/Organisation/SidebarText.h"

namespace tessal {
namespace {

// The same bound as in the invalidSourceFolders sentence below; migration cuts a longer list to
// its first 16 folders.
constexpr std::size_t kMigratedSourceFolders = 16;
// Counted in graphemes after trimming, so an accented letter made of two code points counts once.
// The generalInvalidChatName sentence names the same number.
constexpr std::size_t kChatNameCharacters = 120;

// A trailing slash leaves the normalised path with an empty filename, so the parent is asked
// instead: "/work/app/" and "/work/app" both give "app". The root "/" gives an empty string.
std::string lastPathComponent(const std::string& path) {
    return std::filesystem::path(path).lexically_normal().filename().string().empty()
               ? std::filesystem::path(path).lexically_normal().parent_path().filename().string()
               : std::filesystem::path(path).lexically_normal().filename().string();
}

// The sentence for a saved sidebar that cannot be read: at start a new sidebar is shown
// and the next change sets the file aside; on a save that could not set it aside, the
// file stays as it was and nothing is written.
TessalShownText unreadableSidebarSentence(const SidebarOrganizationError& error, bool loading) {
    if (loading)
        return TessalShownText::format("sidebarUnreadableStore",
                                       "The saved sidebar could not be read, so a new one is shown. Your next "
                                       "change keeps the unreadable file beside it as a recovery copy and "
                                       "saves a new one. %@",
                                       {error.detail()});
    return TessalShownText::format("sidebarUnreadableStoreKept",
                                   "The sidebar could not be saved: the unreadable saved file could not be "
                                   "set aside, so it was left as it was. %@",
                                   {error.detail()});
}

// A chat's project: its project path, else its workspace path.
std::optional<std::string> chatProjectPath(const Conversation& conversation) {
    // Empty when the chat has neither path; callers treat such a chat as outside any project.
    return conversation.projectPath ? conversation.projectPath : conversation.workspacePath;
}

std::vector<Uuid> idsOf(const std::vector<Conversation>& conversations) {
    std::vector<Uuid> ids;
    ids.reserve(conversations.size());
    for (const auto& conversation : conversations) ids.push_back(conversation.id);
    return ids;
}

}  // namespace

// saves_ is built from executor_ and state_, which the class declares before it. Members are
// initialised in declaration order, so saves_ must stay below them. The state must be set, since
// its store's file location is read here.
TessalSidebarModel::TessalSidebarModel(TessalSidebarHost& host, Collaborators collaborators, QObject* parent)
    : QObject(parent),
      executor_(std::move(collaborators.executor)),
      state_(collaborators.state),
      workspace_(collaborators.workspace),
      statusLines_(collaborators.statusLines),
      foregroundRun_(std::move(collaborators.foregroundRun)),
      computerWork_(collaborators.computerWork),
      scheduledTasks_(collaborators.scheduledTasks),
      projects_(collaborators.projects),
      chats_(collaborators.chats),
      quitState_(collaborators.quitState),
      host_(host),
      saves_(
          executor_,
          [file = state_->sidebarStore.fileURL()](const std::shared_ptr<const SidebarOrganization>& organization) {
              // The write builds its own store from the copied file location and so touches
              // neither this model nor state_.
              SidebarOrganizationStore(file).save(*organization);
          },
          [weak = QPointer<TessalSidebarModel>(this)](std::uint64_t revision, std::exception_ptr failure) {
              // The answer to a save can arrive after the model is gone; the QPointer is then null
              // and the answer is dropped.
              if (weak) weak->savedInBackground(revision, failure);
          }) {
    // Which chats work reads follows the chats, the selection and whether a scheduled run
    // executes.
    scheduledRun_ = collaborators.scheduledRun;
    if (scheduledRun_)
        connect(scheduledRun_, &TessalScheduledRunState::changed, this, &TessalSidebarModel::workChanged);
    if (chats_) {
        connect(chats_, &TessalChatList::changed, this, &TessalSidebarModel::workChanged);
        connect(chats_, &TessalChatList::selectionChanged, this, &TessalSidebarModel::workChanged);
    }
}

// Null for an id the chat list does not hold. The pointer refers into the list itself, so use it
// before the list changes and do not keep it.
const Conversation* TessalSidebarModel::chat(const Uuid& id) const {
    const auto& chats = chats_->chats();
    const auto found = std::find_if(chats.begin(), chats.end(), [&](const Conversation& c) { return c.id == id; });
    return found == chats.end() ? nullptr : &*found;
}

void TessalSidebarModel::reportSidebarError(TessalShownText message) {
    // A copy is kept before the message is moved on, so that clearSidebarError can later tell this
    // model's sentence from one set elsewhere.
    lastSidebarError_ = message;
    statusLines_->setErrorMessage(std::move(message));
}

void TessalSidebarModel::clearSidebarError() {
    // Both read in the language of now, so a switch since the failure still finds it.
    const auto shown = statusLines_->shownError();
    // The line is emptied only while it still shows this model's own sentence; an error that has
    // replaced it stays.
    if (lastSidebarError_ && shown && shown->text() == lastSidebarError_->text()) statusLines_->setError(std::nullopt);
    // Forgotten even when another error is shown, so a later success cannot remove an equal
    // sentence that this model did not put there.
    lastSidebarError_.reset();
}

// Builds an organisation in three passes: projects from recent and chat paths, then their source
// folders, then the open workspace if no project covers it. It neither publishes nor saves the
// result; loadSidebarOrganization decides that.
SidebarOrganization TessalSidebarModel::migratedSidebarOrganization() {
    SidebarOrganization organization;
    std::vector<std::string> candidates = workspace_->recentWorkspacePaths();
    for (const auto& conversation : chats_->chats())
        if (auto path = chatProjectPath(conversation)) candidates.push_back(*path);
    for (const auto& candidate : candidates) {
        // Caught per candidate: one refused path is reported and the remaining ones are still
        // registered.
        try {
            organization.registerProject(candidate);
        } catch (const std::exception&) {
            reportSidebarError(TessalShownText::sentenceOf(std::current_exception()));
        }
    }
    const auto selected = workspace_->defaults()->stringForKey("selectedSidebarProjectPath");
    const auto& open = workspace_->workspaceURL();
    for (const auto& project : organization.allProjects()) {
        std::vector<std::string> folders;
        // The open workspace goes in first, so the cut below cannot drop it. With it and 20 other
        // chat folders the list has 21 entries, and the workspace and the first 15 chat folders
        // stay.
        if (selected && *selected == project && open) folders.push_back(sidebar_text::standardizedPath(open->string()));
        for (const auto& conversation : chats_->chats()) {
            const auto path = chatProjectPath(conversation);
            // The chat's path is standardised before it is compared, so another spelling of the
            // same path still matches. A chat without a workspace path has no folder to add.
            if (!path || !conversation.workspacePath || sidebar_text::standardizedPath(*path) != project) continue;
            const auto folder = sidebar_text::standardizedPath(*conversation.workspacePath);
            if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
        }
        // With no folder found, the project stays as registerProject left it.
        if (folders.empty()) continue;
        if (folders.size() > kMigratedSourceFolders) folders.resize(kMigratedSourceFolders);
        try {
            // The current display name is passed back in, because this step is meant to set the
            // folders only.
            organization.updateProject(project, organization.projectDisplayName(project), folders);
        } catch (const std::exception&) {
            reportSidebarError(TessalShownText::sentenceOf(std::current_exception()));
        }
    }
    if (open) {
        const auto root = sidebar_text::standardizedPath(open->string());
        // Looks through the source folders of every project, not the project paths, so a workspace
        // that already belongs to a project does not become a second one.
        bool known = false;
        for (const auto& project : organization.allProjects()) {
            const auto folders = organization.projectSourceFolders(project);
            known = known || std::find(folders.begin(), folders.end(), root) != folders.end();
        }
        if (!known) {
            try {
                organization.registerProject(root);
            } catch (const std::exception&) {
                reportSidebarError(TessalShownText::sentenceOf(std::current_exception()));
            }
        }
    }
    // When loadSidebarOrganization falls back after a failure, this is the only place where the
    // chats are registered.
    organization.registerConversations(idsOf(chats_->chats()));
    return organization;
}

void TessalSidebarModel::loadSidebarOrganization() {
    try {
        const auto loaded = state_->sidebarStore.load();
        SidebarOrganization working = loaded ? *loaded : migratedSidebarOrganization();
        // Every start registers the chats the history holds, so a stored sidebar that only
        // lacks some of them is not written again before the window shows.
        working.registerConversations(idsOf(chats_->chats()));
        // Taken after the registration above, so a later rollback does not lose these chats. For a
        // migrated sidebar it is set before the first write ends; if that write fails, the
        // rollback shows the same sidebar again.
        onDisk_ = std::make_shared<const SidebarOrganization>(working);
        if (!loaded) {
            // A migrated organisation that fails validation goes to the handler below, which shows
            // a migrated one but does not save it.
            working.validate();
            saveInBackground(onDisk_);
        }
        state_->setSidebarOrganization(std::move(working));
    } catch (const std::exception& error) {
        // Nothing is written over a store that could not be read or written.
        state_->setSidebarOrganization(migratedSidebarOrganization());
        // Gives a later failed save something to go back to, although the file does not hold this
        // organisation.
        onDisk_ = std::make_shared<const SidebarOrganization>(state_->sidebarOrganization());
        // The handler catches every standard exception, so the cast finds out whether this is the
        // unreadable store that has its own sentence. The report comes after the migration, whose
        // own reports would otherwise replace it as the last sidebar error.
        const auto* organisation = dynamic_cast<const SidebarOrganizationError*>(&error);
        reportSidebarError(organisation && organisation->kind() == SidebarOrganizationError::Kind::unreadableStore
                               ? unreadableSidebarSentence(*organisation, true)
                               : TessalShownText::sentenceOf(std::current_exception()));
    }
}

bool TessalSidebarModel::changeSidebar(const std::function<void(SidebarOrganization&)>& change) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The change works on a copy, so one that throws halfway leaves the published organisation
    // untouched.
    SidebarOrganization copy = state_->sidebarOrganization();
    try {
        change(copy);
        // A change without effect counts as success: nothing is published or written, but an
        // earlier sidebar error is cleared.
        if (copy == state_->sidebarOrganization()) {
            clearSidebarError();
            return true;
        }
        // What the store would refuse is refused here, before anything is shown.
        copy.validate();
    } catch (...) {
        reportChangeFailure(std::current_exception());
        return false;
    }
    // Copied before the move below empties it. The writer gets a constant organisation of its own,
    // which later changes on the main thread cannot alter.
    auto written = std::make_shared<const SidebarOrganization>(copy);
    state_->setSidebarOrganization(std::move(copy));
    saveInBackground(std::move(written));
    // True means accepted and shown, not written; savedInBackground handles the outcome of the
    // write.
    return true;
}

// Serves both refused changes and failed saves. An exception_ptr can only be inspected by
// rethrowing it, and the more specific handler has to stand first to be chosen.
void TessalSidebarModel::reportChangeFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SidebarOrganizationError& error) {
        if (error.kind() == SidebarOrganizationError::Kind::invalidProjectName)
            reportSidebarError(TessalShownText::key(
                "sidebarInvalidProjectName",
                "Use a project name between 1 and 80 characters without line breaks or control characters."));
        else if (error.kind() == SidebarOrganizationError::Kind::invalidSourceFolders)
            reportSidebarError(TessalShownText::key("sidebarInvalidSourceFolders",
                                                    "Choose between 1 and 16 distinct, existing project folders."));
        else if (error.kind() == SidebarOrganizationError::Kind::unreadableStore)
            reportSidebarError(unreadableSidebarSentence(error, false));
        else
            reportSidebarError(error.message());
    } catch (const std::exception&) {
        reportSidebarError(TessalShownText::sentenceOf(failure));
    }
}

void TessalSidebarModel::saveInBackground(std::shared_ptr<const SidebarOrganization> organization) {
    const auto revision = saves_.save(organization);
    // The number is the key under which savedInBackground finds this organisation again when the
    // write is answered.
    unanswered_.emplace(revision, std::move(organization));
}

void TessalSidebarModel::savedInBackground(std::uint64_t revision, const std::exception_ptr& failure) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto answered = takeAnswered(unanswered_, revision);
    // An answer that matches no waiting organisation changes nothing.
    if (!answered) return;
    const auto& written = *answered;
    if (!failure) {
        // The organisation just written becomes the point to which a later failed save returns.
        onDisk_ = written;
        clearSidebarError();
        return;
    }
    // Reported even if a later change is waiting. Example: saves 5 and 6 are out and 5 fails; the
    // newest revision is 6, so the sidebar stays as shown. If 6 fails too, the sidebar returns to
    // onDisk_ and both changes are taken back.
    reportChangeFailure(failure);
    // A later change is still to be written and holds this one too: its write decides. Else
    // the sidebar goes back to what the file holds, with every chat of the history in it.
    if (revision != saves_.revision() || !onDisk_) return;
    SidebarOrganization kept = *onDisk_;
    // registerSidebarChat can publish a chat without saving it, so onDisk_ may lack chats that the
    // history holds; they are added again here.
    kept.registerConversations(idsOf(chats_->chats()));
    state_->setSidebarOrganization(std::move(kept));
}

void TessalSidebarModel::expandSidebarAncestors(const std::optional<Uuid>& folderID,
                                                SidebarOrganization& organization) {
    // No folder means the top level, where there is nothing to expand. Only the organisation
    // passed in is changed, so callers inside changeSidebar get the move and the expansion in one
    // save.
    if (!folderID) return;
    for (const auto& folder : organization.breadcrumb(folderID)) organization.setFolderExpanded(folder.id, true);
}

std::optional<Uuid> TessalSidebarModel::createSidebarFolder(const std::string& name,
                                                            const std::optional<Uuid>& parentID) {
    std::optional<Uuid> created;
    const bool done = changeSidebar([&](SidebarOrganization& organization) {
        created = organization.createFolder(name, parentID);
        expandSidebarAncestors(parentID, organization);
    });
    // The id can be set and the change still be refused by the validation that follows, so it is
    // handed out only when the change was applied.
    return done ? created : std::nullopt;
}

bool TessalSidebarModel::renameSidebarFolder(const Uuid& id, const std::string& name) {
    return changeSidebar([&](SidebarOrganization& organization) { organization.renameFolder(id, name); });
}

bool TessalSidebarModel::removeSidebarFolder(const Uuid& id) {
    return changeSidebar([&](SidebarOrganization& organization) { organization.removeFolder(id); });
}

bool TessalSidebarModel::moveSidebarFolder(const Uuid& id, const std::optional<Uuid>& parentID) {
    return changeSidebar([&](SidebarOrganization& organization) {
        organization.moveFolder(id, parentID);
        // Opens the way to the target in the same change, so the moved folder does not vanish into
        // a collapsed one.
        expandSidebarAncestors(parentID, organization);
    });
}

bool TessalSidebarModel::moveSidebarItem(const SidebarItem& item, const std::optional<Uuid>& folderID) {
    return changeSidebar([&](SidebarOrganization& organization) {
        organization.move(item, folderID);
        expandSidebarAncestors(folderID, organization);
    });
}

void TessalSidebarModel::toggleSidebarPin(const SidebarItem& item) {
    changeSidebar([&](SidebarOrganization& organization) {
        organization.togglePin(item);
        // Read after the toggle, so this is the case of an item just unpinned: it is listed in its
        // folder again, and that folder's ancestors are opened to show it.
        if (!organization.isPinned(item)) expandSidebarAncestors(organization.folderID(item), organization);
    });
}

void TessalSidebarModel::setSidebarFolderExpanded(const Uuid& id, bool expanded) {
    // The result is dropped here and in the other void changes, since changeSidebar has already
    // put a refusal into the error line.
    changeSidebar([&](SidebarOrganization& organization) { organization.setFolderExpanded(id, expanded); });
}

void TessalSidebarModel::setSidebarProjectExpanded(const std::string& path, bool expanded) {
    changeSidebar([&](SidebarOrganization& organization) { organization.setProjectExpanded(path, expanded); });
}

void TessalSidebarModel::registerSidebarChat(const Uuid& id) {
    // A new chat's registration alone waits for the next save: every start registers the
    // chats the history holds, and writing the sidebar here would put the disk on the send.
    // A chat outside a project has nothing to place, so it is registered without a copy.
    const auto* found = chat(id);
    // An id the chat list does not know takes this way too, as no project can be read for it.
    if (!found || !chatProjectPath(*found)) {
        state_->registerConversation(id);
        return;
    }
    SidebarOrganization registered = state_->sidebarOrganization();
    registered.registerConversation(id);
    try {
        SidebarOrganization placed = registered;
        placeSidebarConversation(id, placed);
        // Comparing with the registered copy, not the published one, leaves the registration
        // itself out of the question. For a project already listed and visibly expanded the two
        // are equal and no save is made; for a collapsed one they differ and the change is saved
        // below.
        if (placed == registered) {
            // Published only if the chat was not registered before, which spares a needless
            // update.
            if (!(registered == state_->sidebarOrganization())) state_->setSidebarOrganization(std::move(registered));
            return;
        }
    } catch (const std::exception&) {
        // Saved below, which reports the failure as every change does.
    }
    // The trial copy is thrown away and the same steps run again through changeSidebar, which
    // validates, publishes, saves and reports.
    changeSidebar([&](SidebarOrganization& organization) {
        organization.registerConversation(id);
        placeSidebarConversation(id, organization);
    });
}

// A project chat's project is registered, expanded and shown with its folders.
void TessalSidebarModel::placeSidebarConversation(const Uuid& id, SidebarOrganization& organization) {
    const auto* found = chat(id);
    if (!found) return;
    const auto project = chatProjectPath(*found);
    if (!project) return;
    // Only a project not yet in the sidebar is given a name and a folder here; one already listed
    // keeps the name and folders it has.
    if (!organization.contains(SidebarItem::project(*project)) && found->workspacePath)
        organization.updateProject(*project, sidebar_text::nameFromFolder(lastPathComponent(*project)),
                                   {*found->workspacePath});
    organization.setProjectExpanded(*project, true);
    // The project may itself lie in a folder, so expanding it alone could leave it hidden. At the
    // top level this does nothing.
    expandSidebarAncestors(organization.folderID(SidebarItem::project(*project)), organization);
}

void TessalSidebarModel::removeSidebarConversation(const Uuid& id) {
    // Takes out the sidebar's entry only; the chat list is not touched here.
    changeSidebar([&](SidebarOrganization& organization) { organization.removeItem(SidebarItem::conversation(id)); });
}

// The title belongs to the chat list, not to the organisation, so this goes past changeSidebar and
// has its own rollback.
bool TessalSidebarModel::renameConversation(const Uuid& id, const std::string& title) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // The trimmed text is both checked and stored: "  Plan " becomes "Plan", and a title of spaces
    // alone is refused as empty.
    const std::string trimmed = text::trimmed(title);
    auto* found = chats_->edit(id);
    if (trimmed.empty() || text::graphemeCount(trimmed) > kChatNameCharacters ||
        text::containsControlCharacters(trimmed) || !found) {
        reportSidebarError(TessalShownText::key("generalInvalidChatName",
                                                "Use a chat name between 1 and 120 characters without line breaks."));
        return false;
    }
    const std::string previous = found->title;
    found->title = trimmed;
    if (!host_.historyIsWritable()) {
        statusLines_->setError(TessalWorkspaceError{
            TessalAppText::string("statusHistoryRenameUnavailable",
                                  "The chat could not be renamed while conversation history needs recovery."),
            false});
        // The new title was never announced, so it is put back without an announcement.
        found->title = previous;
        return false;
    }
    // Announced before the save, so the views show the new title at once; a failed save needs the
    // second announcement below to bring the old one back.
    chats_->announce();
    if (chats_->save()) {
        clearSidebarError();
        return true;
    }
    // The chat is looked up again because listeners or the save may have changed the list since,
    // which could leave the earlier pointer dangling.
    if (auto* again = chats_->edit(id)) again->title = previous;
    chats_->announce();
    return false;
}

}  // namespace tessal
