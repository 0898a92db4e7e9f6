#pragma once

// The computer-control state of the chat: planning and routing flags, a goal handed to
// the automation centre, and the overlay, controller, screenshot capture and consent of
// the agent's desktop tools, shared by every run and made on the first one. Shut-down
// stops the automation and reports a handed-over goal as stopped. Main thread only.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "Platform/Uuid.h"
#include "TessalApp/AgentTools/TessalComputerActionOverlaying.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkContext.h"
#include "TessalApp/AgentTools/TessalScreenshotSource.h"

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

class TessalAgentToolsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPlanningControls READ isPlanningControls NOTIFY changed)
    Q_PROPERTY(bool automaticRequestRouting READ automaticRequestRouting NOTIFY changed)
    Q_PROPERTY(bool isComputerWorkActive READ isComputerWorkActive NOTIFY changed)
public:
    explicit TessalAgentToolsModel(QObject* parent = nullptr);
    TessalAgentToolsModel(std::shared_ptr<TessalDesktopControlConsent> consent, QObject* parent);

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
    void setAutomaticRequestRouting(bool on) {
        automaticRequestRouting_ = on;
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
    void clearOverlay() {
        if (overlay_) overlay_->clear();
    }
    // Takes it down when `owner` showed it.
    void clearOverlay(const Uuid& owner) {
        if (overlay_) overlay_->clear(owner);
    }

    // The desktop tools' controller, made on first use; a test may set its own first.
    std::shared_ptr<TessalMacWorkControlling> macWorkController();
    void setMacWorkController(std::shared_ptr<TessalMacWorkControlling> controller) {
        controller_ = std::move(controller);
    }
    // Window capture; none until set (the application model gives its own service).
    std::shared_ptr<TessalScreenshotCapturing> macWorkScreenshotCapture() const { return capture_; }
    void setMacWorkScreenshotCapture(std::shared_ptr<TessalScreenshotCapturing> capture) {
        capture_ = std::move(capture);
    }
    // The shell's overlay windows; none in a model without a window.
    TessalComputerActionOverlaying* macWorkOverlay() const { return overlay_.get(); }
    void setMacWorkOverlay(std::shared_ptr<TessalComputerActionOverlaying> overlay) { overlay_ = std::move(overlay); }
    const std::shared_ptr<TessalDesktopControlConsent>& consent() const { return consent_; }

signals:
    void changed();

private:
    bool isPlanningControls_ = false;
    // On: the send pipeline may route a chat request to computer work by itself; off,
    // every request is a plain one.
    bool automaticRequestRouting_ = true;
    std::optional<PendingAgentGoal> pendingAgentGoal_;
    bool isComputerWorkActive_ = false;
    std::shared_ptr<TessalDesktopControlConsent> consent_;
    std::shared_ptr<TessalMacWorkControlling> controller_;
    std::shared_ptr<TessalScreenshotCapturing> capture_;
    std::shared_ptr<TessalComputerActionOverlaying> overlay_;
};

}  // namespace tessal
