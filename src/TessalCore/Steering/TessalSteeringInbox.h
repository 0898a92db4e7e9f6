#pragma once

// The queue through which the user's messages reach one running development task. The
// application appends at any time without waiting; the run takes everything queued at
// its fixed points. Once closed it refuses new messages for good, so a false `append`
// tells the sender that the run will never see that message. Safe from any thread.

#include <mutex>
#include <vector>

#include "TessalCore/Steering/TessalSteeringMessage.h"

namespace tessal {

class TessalSteeringInbox {
public:
    TessalSteeringInbox() = default;
    TessalSteeringInbox(const TessalSteeringInbox&) = delete;
    TessalSteeringInbox& operator=(const TessalSteeringInbox&) = delete;

    // False, keeping nothing, once the inbox is closed.
    bool append(TessalSteeringMessage message);
    // Every queued message, oldest first, leaving the queue empty. With
    // `finishingIfEmpty`, an empty queue also closes the inbox in the same step, so no
    // message can slip in between the look and the close. A closed inbox still hands
    // out what was queued when it closed (the application takes those back).
    std::vector<TessalSteeringMessage> drain(bool finishingIfEmpty);
    // Keeps what is queued; closing twice is harmless.
    void close();

private:
    std::mutex mutex_;
    std::vector<TessalSteeringMessage> pending_;
    bool isClosed_ = false;
};

}  // namespace tessal
