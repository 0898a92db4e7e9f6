#pragma once

// What the chat actions need of the rest of the application: the gates of other
// features, the selection, the sidebar's changes and the desktop's folder ports. The
// application model implements it.

#include <functional>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalCore/Organisation/SidebarOrganization.h"

namespace tessal {

class TessalChatActionsHost {
public:
    virtual ~TessalChatActionsHost() = default;

    // The gates of the other features.
    virtual bool canLeaveForegroundChat() const = 0;
    virtual bool isSideChatAnswering(const Uuid& id) const = 0;
    virtual bool isChatActiveInSidebar(const Uuid& id) const = 0;
    virtual bool isImportingAttachments() const = 0;
    virtual bool canOpenSideChatFrom(const Uuid& id) const = 0;
    virtual bool canContinueChatElsewhere(const Uuid& id) const = 0;
    virtual bool canScheduleChatNow(const Uuid& id) const = 0;
    virtual bool isChatModeCompatible(ComposerMode mode) const = 0;

    // What the actions do through other features.
    virtual void openChatHandoff(const Uuid& id) = 0;
    virtual void continueChatIn(const Uuid& id, ComposerMode mode) = 0;
    virtual void toggleSidebarItemPin(const SidebarItem& item) = 0;
    virtual bool changeSidebarOrganization(const std::function<void(SidebarOrganization&)>& change) = 0;
    virtual bool moveSidebarItemTo(const SidebarItem& item, const std::optional<Uuid>& folderID) = 0;
    virtual bool setChatUnreadMark(const Uuid& id, bool unread) = 0;
    virtual void startNewChat() = 0;
    virtual void selectChatWithProject(const Uuid& id) = 0;
    // Removes the chat from the history and saves it; false, with everything kept, when
    // the history could not be saved.
    virtual bool eraseChat(const Uuid& id) = 0;
    virtual void forgetSidebarChat(const Uuid& id) = 0;

    // The desktop: the file manager, and the editor for folders (false without one).
    virtual void revealFolder(const std::string& folder) = 0;
    virtual bool hasFolderEditor(const std::string& preferred) const = 0;
    virtual void openFolderInEditor(const std::string& preferred, const std::string& folder,
                                    std::function<void(std::string failure)> done) = 0;
};

}  // namespace tessal
