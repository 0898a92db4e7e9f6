// Reaching a chat from outside (its link) and its folders outside the application: the
// working directory to copy, the file manager and the editor.

#include <sys/stat.h>

#include <QPointer>
#include <filesystem>

#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "Platform/UserDefaults.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalSidebarState.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalApp/Conversations/TessalChatDeepLink.h"

namespace tessal {
namespace {

// Any local program or page can open a link; a longer one is not even read.
constexpr std::size_t kLinkBytes = 2048;
constexpr std::string_view kEditorKey = "projectEditorDesktopID";

}  // namespace

// True only when the linked chat ends up selected. Quitting and length are tested before the link
// is parsed, and existence, archive state and the navigation guard before anything is changed.
bool TessalChatActionsState::openChatDeepLink(std::string_view link) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // One message covers quitting, an overlong or malformed link, an unknown chat and an archived
    // one, so the reply does not tell which applied.
    const auto unavailable = [this] {
        with_.statusLines->setErrorMessage(
            TessalShownText::key("headerDeepLinkUnavailable", "This chat link is invalid or the chat is unavailable."));
        return false;
    };
    if (with_.quitState->isQuitting() || link.size() > kLinkBytes) return unavailable();
    const auto parsed = TessalChatDeepLink::parse(link);
    if (!parsed) return unavailable();
    const Uuid id = parsed->conversationID;
    if (!findChat(id)) return unavailable();
    if (with_.sidebar->sidebarOrganization().isConversationArchived(id)) return unavailable();
    const auto selected = with_.chats->selectedID();
    // A link to the chat already selected skips the guard, since no chat is left. With nothing
    // selected, the guard is asked about the target instead, which still tests the draft,
    // attachments and workspace load.
    if (selected != id && !canNavigateFromChat(selected.value_or(id))) {
        with_.statusLines->setErrorMessage(
            TessalShownText::key("headerDeepLinkBusy",
                                 "Finish the current response and resolve drafts or queued "
                                 "messages before opening another chat."));
        return false;
    }
    // The unread mark is cleared first, and a failure ends the call before the selection moves.
    // Selecting returns no result, so the last line reads it back from the chat list.
    if (!host_.setChatUnreadMark(id, false)) return false;
    host_.selectChatWithProject(id);
    return with_.chats->selectedID() == id;
}

std::optional<std::string> TessalChatActionsState::chatWorkingDirectory(const Uuid& id) const {
    if (!availability(id)) return std::nullopt;
    const auto* conversation = findChat(id);
    if (!conversation || !conversation->workspacePath) return std::nullopt;
    const std::string& path = *conversation->workspacePath;
    // Only an absolute path is given out; a relative one such as src/app yields nullopt. Unlike in
    // chatProjectURL, the disk is not examined and the project path is no fallback.
    if (path.empty() || path.front() != '/' || text::containsControlCharacters(path)) return std::nullopt;
    return path;
}

std::optional<std::string> TessalChatActionsState::chatProjectURL(const Uuid& id) const {
    if (!availability(id)) return std::nullopt;
    const auto* conversation = findChat(id);
    if (!conversation) return std::nullopt;
    const auto& path = conversation->workspacePath ? conversation->workspacePath : conversation->projectPath;
    if (!path || path->empty()) return std::nullopt;
    // Normalising keeps a trailing slash: /home/a/../b/ becomes /home/b/, which the loop trims to
    // /home/b. The size test keeps the root / from being trimmed to nothing.
    std::string folder = std::filesystem::path(*path).lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat status {};
    // stat follows symbolic links, so a link to a directory passes; a missing path is refused just
    // like a plain file.
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
    return folder;
}

bool TessalChatActionsState::openChatProjectInFileManager(const Uuid& id) {
    const auto folder = chatProjectURL(id);
    if (!folder) return false;
    host_.revealFolder(*folder);
    return true;
}

bool TessalChatActionsState::canOpenChatProjectInEditor(const Uuid& id) const {
    return chatProjectURL(id) && host_.hasFolderEditor(with_.preferences->stringForKey(kEditorKey).value_or(""));
}

bool TessalChatActionsState::openChatProjectInEditor(const Uuid& id) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const auto folder = chatProjectURL(id);
    if (!folder) return false;
    const std::string preferred = with_.preferences->stringForKey(kEditorKey).value_or("");
    if (!host_.hasFolderEditor(preferred)) return false;
    // The callback can outlive this object. QPointer turns null when the object is destroyed, and
    // the id is captured by value because the caller's reference may be gone by then.
    QPointer<TessalChatActionsState> weak(this);
    host_.openFolderInEditor(preferred, *folder, [weak, id](std::string failure) {
        // Shown only to the chat that asked, while it is still on screen.
        if (!weak || failure.empty() || weak->with_.chats->selectedID() != id) return;
        weak->with_.statusLines->setErrorMessage(std::move(failure));
    });
    // True says that the editor was asked to open the folder; a failure comes through the
    // callback.
    return true;
}

}  // namespace tessal
