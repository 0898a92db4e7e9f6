// Reaching a chat from outside (its link) and its folders outside the application: the
// working directory to copy, the file manager and the editor.

#include <sys/stat.h>

#include <QPointer>
#include <filesystem>

#include "Platform/Text.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Projects/TessalSidebarState.h"

namespace tessal {
namespace {

// Any local program or page can open a link; a longer one is not even read.
constexpr std::size_t kLinkBytes = 2048;
// Names the stored editor choice; the enabled check and the opening both read it, so they ask
// about the same editor.
constexpr std::string_view kEditorKey = "projectEditorDesktopID";

// The pointer refers to the vector's own element and lasts only as long as the list is unchanged.
const Conversation* findChat(const std::vector<Conversation>& conversations, const Uuid& id) {
    for (const auto& conversation : conversations)
        if (conversation.id == id) return &conversation;
    return nullptr;
}

}  // namespace

// Checks run from cheapest to most specific: length, form, presence in the history, archive state,
// then whether the current chat can be left. The first four share one message, so a link does not
// reveal which of them failed.
bool AppModel::openChatDeepLink(std::string_view link) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto unavailable = [this] {
        setErrorMessage(TessalAppText::string("headerDeepLinkUnavailable",
                                              "This chat link is invalid or the chat is unavailable."));
        return false;
    };
    if (isShuttingDown_ || link.size() > kLinkBytes) return unavailable();
    const auto parsed = TessalChatDeepLink::parse(link);
    if (!parsed) return unavailable();
    const Uuid id = parsed->conversationID;
    if (!findChat(conversations_, id)) return unavailable();
    if (sidebarState_->sidebarOrganization().isConversationArchived(id)) return unavailable();
    // A link to the chat already on screen skips the guard, so a draft or a running response does
    // not block it. With nothing selected, the guard is asked about the target itself, since there
    // is no current chat to name.
    if (selectedConversationID_ != id && !canNavigateFromChat(selectedConversationID_.value_or(id))) {
        setErrorMessage(TessalAppText::string("headerDeepLinkBusy",
                                              "Finish the current response and resolve drafts or queued "
                                              "messages before opening another chat."));
        return false;
    }
    // Clears the unread mark before selecting. If that cannot be saved, the selection stays as it
    // was.
    if (!setChatUnread(id, false)) return false;
    selectConversationID(id, true);
    // Compares the outcome, so a selection that did not take hold is reported as false.
    return selectedConversationID_ == id;
}

std::optional<std::string> AppModel::chatWorkingDirectory(const Uuid& id) const {
    if (!chatActions(id)) return std::nullopt;
    const auto* conversation = findChat(conversations_, id);
    if (!conversation || !conversation->workspacePath) return std::nullopt;
    const std::string& path = *conversation->workspacePath;
    // Only an absolute path on a single line is handed out: "work/app" is refused, and so is a
    // path holding a line break, which would change meaning when pasted into a terminal.
    if (path.empty() || path.front() != '/' || text::containsControlCharacters(path)) return std::nullopt;
    return path;
}

std::optional<std::string> AppModel::chatProjectURL(const Uuid& id) const {
    if (!chatActions(id)) return std::nullopt;
    const auto* conversation = findChat(conversations_, id);
    if (!conversation) return std::nullopt;
    // The project path stands in only when no workspace path is set. A workspace path that is set
    // but empty does not fall back; it gives none.
    const auto& path = conversation->workspacePath ? conversation->workspacePath : conversation->projectPath;
    if (!path || path->empty()) return std::nullopt;
    // "/home/a/../b/" normalises to "/home/b/", and the loop then strips the slash to "/home/b".
    // The length test in that loop keeps the root "/" from becoming empty.
    std::string folder = std::filesystem::path(*path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat status {};
    // stat follows symbolic links, so a link to a directory passes. The answer holds for this
    // moment only, which is why the open actions resolve the folder again.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return folder;
}

bool AppModel::openChatProjectInFileManager(const Uuid& id) {
    const auto folder = chatProjectURL(id);
    if (!folder) return false;
    if (sidebarPorts_.revealFolders) sidebarPorts_.revealFolders({*folder});
    return true;
}

bool AppModel::canOpenChatProjectInEditor(const Uuid& id) const {
    if (!sidebarPorts_.hasEditor || !sidebarPorts_.openInEditor) return false;
    // With no editor stored, the port is asked about an empty id, just as openChatProjectInEditor
    // does.
    return chatProjectURL(id) && sidebarPorts_.hasEditor(preferences_->stringForKey(kEditorKey).value_or(""));
}

bool AppModel::openChatProjectInEditor(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    const auto folder = chatProjectURL(id);
    if (!folder || !sidebarPorts_.hasEditor || !sidebarPorts_.openInEditor) return false;
    const std::string preferred = preferences_->stringForKey(kEditorKey).value_or("");
    if (!sidebarPorts_.hasEditor(preferred)) return false;
    // The editor's reply may come after the model is destroyed; the weak pointer is null by then
    // and the reply is dropped.
    QPointer<AppModel> weak(this);
    sidebarPorts_.openInEditor(preferred, *folder, [weak, id](std::string failure) {
        // Shown only to the chat that asked, while it is still on screen.
        if (!weak || failure.empty() || weak->selectedConversationID_ != id) return;
        weak->setErrorMessage(std::move(failure));
    });
    return true;
}

}  // namespace tessal
