/*
 * Builds the snapshot by taking in the project as given, then reading one conversation's messages
 * twice: backwards for the reply, forwards for the images.
 */
#include "TessalApp/Workspace/TessalTaskOverviewSnapshot.h"

#include <set>

#include "TessalConversation/History/Conversation.h"

namespace tessal {

std::vector<DevelopmentChange> TessalTaskOverviewProject::outputs() const {
    std::vector<DevelopmentChange> result;
    for (const auto& change : changes)
        if (!change.before) result.push_back(change);
    return result;
}

TessalTaskOverviewSnapshot::TessalTaskOverviewSnapshot(const Conversation* conversation,
                                                       TessalTaskOverviewProject project)
    : project(std::move(project)) {
    // Without a conversation the project is kept and the identifier, reply and sources stay empty.
    if (!conversation) return;
    conversationID = conversation->id;
    const auto& messages = conversation->messages;
    // Only the latest reply counts; an older one with an activity does not stand in.
    for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
        if (it->role != "assistant") continue;
        if (it->activity) response = *it;
        break;
    }
    // An image attached again in a later message keeps its first position: identifiers a, b, a
    // give a, b.
    std::set<Uuid> seen;
    for (const auto& message : messages) {
        if (message.role != "user" || !message.images) continue;
        for (const auto& image : *message.images)
            if (seen.insert(image.id).second) sources.push_back(image);
    }
}

}  // namespace tessal
