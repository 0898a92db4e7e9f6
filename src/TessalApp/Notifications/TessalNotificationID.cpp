/*
 * Turns a notification's identity into a text key and into hash values, both made from its case
 * and identifiers alone. The full key joins the target's key and the kind's, and the feed model
 * uses it to recognise a row between rebuilds. The hashes follow the same structure, with
 * `combine` folding one part after another into a seed.
 */
#include "TessalApp/Notifications/TessalNotificationID.h"

namespace tessal {

std::string TessalNotificationTarget::sortKey() const {
    std::string key;
    if (const auto* response = responseID()) {
        key = "response-";
        // The two identifiers follow each other without a separator, so telling keys apart relies
        // on `appendText` writing a fixed length.
        response->conversationID.appendText(key);
        response->responseID.appendText(key);
    } else if (const auto* run = scheduledRunID()) {
        key = "scheduled-";
        run->taskID.appendText(key);
        run->runID.appendText(key);
    } else {
        key = "plugins";
    }
    return key;
}

std::string TessalNotificationKind::sortKey() const {
    if (const auto* attention = attentionID()) {
        // The request is part of the key, so two requests waiting on one target get separate rows.
        std::string key = "attention-";
        attention->requestID.appendText(key);
        return key;
    }
    if (isWorking()) return "working";
    return isCompleted() ? "completed" : "failed";
}

std::string TessalNotificationID::sortKey() const { return target.sortKey() + "-" + kind.sortKey(); }

}  // namespace tessal

namespace {

// The shifted seed makes the order of the parts count; overflow wraps, as the type is unsigned.
std::size_t combine(std::size_t seed, std::size_t value) {
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashOf(const tessal::Uuid& id) { return std::hash<tessal::Uuid>()(id); }

}  // namespace

std::size_t std::hash<tessal::TessalNotificationResponseID>::operator()(
    const tessal::TessalNotificationResponseID& id) const noexcept {
    return combine(hashOf(id.conversationID), hashOf(id.responseID));
}

std::size_t std::hash<tessal::TessalNotificationScheduledRunID>::operator()(
    const tessal::TessalNotificationScheduledRunID& id) const noexcept {
    return combine(hashOf(id.taskID), hashOf(id.runID));
}

std::size_t std::hash<tessal::TessalNotificationAttentionID>::operator()(
    const tessal::TessalNotificationAttentionID& id) const noexcept {
    return hashOf(id.requestID);
}

std::size_t std::hash<tessal::TessalNotificationTarget>::operator()(
    const tessal::TessalNotificationTarget& target) const noexcept {
    // Starting from the case number separates a response from a scheduled run with the same
    // identifiers; the plug-ins case has no payload and hashes to 2.
    std::size_t seed = target.caseIndex();
    if (const auto* response = target.responseID()) {
        seed = combine(seed, hashOf(response->conversationID));
        seed = combine(seed, hashOf(response->responseID));
    } else if (const auto* run = target.scheduledRunID()) {
        seed = combine(seed, hashOf(run->taskID));
        seed = combine(seed, hashOf(run->runID));
    }
    return seed;
}

std::size_t std::hash<tessal::TessalNotificationKind>::operator()(
    const tessal::TessalNotificationKind& kind) const noexcept {
    // Working, completed and failed hash to their case numbers 0, 1 and 2.
    std::size_t seed = kind.caseIndex();
    if (const auto* attention = kind.attentionID()) seed = combine(seed, hashOf(attention->requestID));
    return seed;
}

std::size_t std::hash<tessal::TessalNotificationID>::operator()(const tessal::TessalNotificationID& id) const noexcept {
    return combine(std::hash<tessal::TessalNotificationTarget>()(id.target),
                   std::hash<tessal::TessalNotificationKind>()(id.kind));
}
