#pragma once

// What the chats' view operations need of the rest of the application: selecting a chat,
// leaving the foreground chat and the gates of other features. The application model
// implements it.

#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

class TessalConversationsHost {
public:
    virtual ~TessalConversationsHost() = default;

    // A different value clears the activity panel's selection; the same value does not.
    virtual void setSelectedChatID(std::optional<Uuid> id) = 0;
    virtual void selectChatWithProject(const Uuid& id) = 0;
    // Detaches the running reply from the window before the selection changes.
    virtual void leaveForegroundChat() = 0;

    // The gates of the other features.
    virtual bool isSideChatAnswering(const Uuid& id) const = 0;
    virtual bool isImportingAttachments() const = 0;
    // Whether the open folder belongs to the selected chat's project, and its source
    // folder is attached.
    virtual bool selectedProjectBindingMatches() const = 0;
    virtual bool selectedProjectSourceFolderIsAttached() const = 0;
    // Whether a message sent while a reply runs can wait in the queue.
    virtual bool canQueueFollowUp() const = 0;
};

}  // namespace tessal
