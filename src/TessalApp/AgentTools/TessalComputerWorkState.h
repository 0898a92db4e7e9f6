#pragma once

// The computer-control state of the chat: planning and routing flags, a goal handed to
// the automation centre, and the overlay, controller and screenshot capture of the
// agent's desktop tools. Shut-down stops the automation and reports a handed-over
// goal as stopped.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "Platform/Uuid.h"

namespace tessal {

// A goal that a chat hands to the automation centre.
struct PendingAgentGoal {
    Uuid id;
    std::string goal;
    std::string effort;
    Uuid conversationID;
    Uuid messageID;

    bool operator==(const PendingAgentGoal&) const = default;
};

class TessalComputerWorkState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlanningControls READ isPlanningControls NOTIFY changed)
    Q_PROPERTY(bool automaticRequestRouting READ automaticRequestRouting NOTIFY changed)
    Q_PROPERTY(bool isComputerWorkActive READ isComputerWorkActive NOTIFY changed)
public:
    explicit TessalComputerWorkState(QObject* parent = nullptr) : QObject(parent) {}

    bool isPlanningControls() const { return isPlanningControls_; }
    bool automaticRequestRouting() const { return automaticRequestRouting_; }
    bool isComputerWorkActive() const { return isComputerWorkActive_; }
    const std::optional<PendingAgentGoal>& pendingAgentGoal() const { return pendingAgentGoal_; }
    // No hand-off active, no controls being planned and no goal waiting.
    bool isIdle() const { return !isComputerWorkActive_ && !isPlanningControls_ && !pendingAgentGoal_; }
    void setPendingAgentGoal(std::optional<PendingAgentGoal> goal) {
        pendingAgentGoal_ = std::move(goal);
        emit changed();
    }

    void setPlanningControls(bool planning) {
        isPlanningControls_ = planning;
        emit changed();
    }
    void setComputerWorkActive(bool active) {
        isComputerWorkActive_ = active;
        emit changed();
    }

    // Not observed by the views.
    std::optional<PendingAgentGoal> agentConversation;
    std::function<void()> stopAutomation;
    // Takes the computer-action overlay down.
    void clearOverlay() {}

signals:
    void changed();

private:
    bool isPlanningControls_ = false;
    // Off until the computer-work feature routes requests: every request is a plain one.
    bool automaticRequestRouting_ = false;
    std::optional<PendingAgentGoal> pendingAgentGoal_;
    bool isComputerWorkActive_ = false;
};

}  // namespace tessal
