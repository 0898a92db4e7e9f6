#pragma once

// How a running response may be handled: an agent run that takes steering, a reply
// that is stopped when its chat is left, or one that may go on in the background.

#include <memory>
#include <set>
#include <utility>

#include "Platform/Uuid.h"
#include "TessalCore/Steering/TessalSteeringInbox.h"

namespace tessal {

// The running agent's queue of steering messages, as far as the run needs it.
class TessalSteeringInboxPort {
public:
    virtual ~TessalSteeringInboxPort() = default;
    // Refuses every later message; never blocks. Callable from any thread.
    virtual void close() = 0;
    // False, keeping nothing, once closed; never blocks. Callable from any thread.
    virtual bool append(TessalSteeringMessage message) = 0;
};

// The port over the inbox that the agent run itself drains.
class TessalRunSteeringInbox final : public TessalSteeringInboxPort {
public:
    explicit TessalRunSteeringInbox(std::shared_ptr<TessalSteeringInbox> inbox) : inbox_(std::move(inbox)) {}
    void close() override { inbox_->close(); }
    bool append(TessalSteeringMessage message) override { return inbox_->append(std::move(message)); }
    const std::shared_ptr<TessalSteeringInbox>& inbox() const { return inbox_; }

private:
    std::shared_ptr<TessalSteeringInbox> inbox_;
};

// The steering of one agent run, shared by the agent route and the queue; main thread only.
struct TessalForegroundSteering {
    std::shared_ptr<TessalSteeringInboxPort> inbox;
    // The run's skill-resource tool state; the run only holds it.
    std::shared_ptr<void> skills;
    // Queued messages handed to the inbox and not yet acknowledged by the agent.
    std::set<Uuid> pendingMessageIDs;
};

struct TessalForegroundRunRoute {
    enum class Kind { steerableDevelopment, foregroundOnly, backgroundCapable };

    Kind kind = Kind::foregroundOnly;
    std::shared_ptr<TessalForegroundSteering> steering;  // set for steerableDevelopment only

    static TessalForegroundRunRoute steerableDevelopment(std::shared_ptr<TessalForegroundSteering> steering) {
        return {Kind::steerableDevelopment, std::move(steering)};
    }
    static TessalForegroundRunRoute foregroundOnly() { return {Kind::foregroundOnly, nullptr}; }
    static TessalForegroundRunRoute backgroundCapable() { return {Kind::backgroundCapable, nullptr}; }

    bool operator==(const TessalForegroundRunRoute&) const = default;
};

}  // namespace tessal
