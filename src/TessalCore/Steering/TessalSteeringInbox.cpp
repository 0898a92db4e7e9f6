/*
 * Implements the message queue with one mutex over both the list and the closed flag, so a message
 * is either queued before the close or refused.
 */
#include "TessalCore/Steering/TessalSteeringInbox.h"

#include <utility>

namespace tessal {

bool TessalSteeringInbox::append(TessalSteeringMessage message) {
    std::lock_guard lock(mutex_);
    if (isClosed_) return false;
    pending_.push_back(std::move(message));
    return true;
}

std::vector<TessalSteeringMessage> TessalSteeringInbox::drain(bool finishingIfEmpty) {
    std::lock_guard lock(mutex_);
    // The closing request counts only when nothing is queued. If messages are returned the inbox
    // stays open, and the caller has to drain again to finish.
    if (pending_.empty()) {
        if (finishingIfEmpty) isClosed_ = true;
        return {};
    }
    return std::exchange(pending_, {});
}

void TessalSteeringInbox::close() {
    std::lock_guard lock(mutex_);
    isClosed_ = true;
}

}  // namespace tessal
