#pragma once

// The one writer of a response's message: its text as it streams or is replaced, its
// activity lines and their end, each told once to the views that show the message.
// Main thread only.

#include <optional>
#include <string>
#include <string_view>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalChatList;
class TessalMessageViews;

class TessalResponseWriter {
public:
    struct Collaborators {
        TessalChatList* chats = nullptr;
        TessalMessageViews* views = nullptr;
    };

    explicit TessalResponseWriter(Collaborators collaborators);

    // A reply's streamed piece: the first piece of a reply with an activity log records
    // "Writing the response"; later pieces change only its text.
    void append(std::string_view token, const Uuid& conversationID, const Uuid& messageID);
    // A streamed piece that leaves the activity log alone (a side chat's reply).
    void appendText(std::string_view token, const Uuid& conversationID, const Uuid& messageID);
    // Replaces the message's text.
    void update(const Uuid& conversationID, const Uuid& messageID, const std::string& content);
    // An activity line (none without a log); the chats are saved either way.
    void recordActivity(const std::string& title, const std::optional<std::string>& detail, const Uuid& conversationID,
                        const Uuid& messageID);
    // The log's closing line and its end in `state` (nothing without a log).
    void finish(ResponseActivity::State state, const std::string& title, const std::optional<std::string>& detail,
                const Uuid& conversationID, const Uuid& messageID);
    // One message's look changed.
    void messageChanged(const Uuid& conversationID, const Uuid& messageID);

private:
    Collaborators with_;
};

}  // namespace tessal
