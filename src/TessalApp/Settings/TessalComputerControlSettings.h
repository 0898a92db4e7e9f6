#pragma once

// The Computer & browser settings page's own model: the two desktop consents of the
// agent's tools and the automation centre (control, window capture), read and written
// through the computer-work state's consent, and what the desktop offers for them: an
// enabled accessibility bus for control and an X11 session for capture. The desktop is
// read on a worker (a bus call can stall); a reading counts only while it is the current
// one. Lives as long as the page; main thread only.

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalAutomation/DesktopDisplay/MacController.h"

namespace tessal {

class MainExecutor;

class TessalComputerControlSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessal::TessalAgentToolsModel* workState READ workState WRITE setWorkState NOTIFY changed)
    Q_PROPERTY(bool controlAllowed READ controlAllowed WRITE setControlAllowed NOTIFY changed)
    Q_PROPERTY(bool captureAllowed READ captureAllowed WRITE setCaptureAllowed NOTIFY changed)
    Q_PROPERTY(bool isChecking READ isChecking NOTIFY changed)
    Q_PROPERTY(bool hasDesktopState READ hasDesktopState NOTIFY changed)
    Q_PROPERTY(bool accessibilityEnabled READ accessibilityEnabled NOTIFY changed)
    Q_PROPERTY(bool captureAvailable READ captureAvailable NOTIFY changed)

public:
    // Reads the desktop; runs on a worker and may throw.
    using Probe = std::function<MacPermissionState()>;

    // Without a probe, the desktop controller's; without an executor, Qt's main loop.
    explicit TessalComputerControlSettings(QObject* parent = nullptr);
    TessalComputerControlSettings(std::shared_ptr<MainExecutor> executor, Probe probe, QObject* parent = nullptr);
    ~TessalComputerControlSettings() override;

    TessalAgentToolsModel* workState() const { return workState_; }
    void setWorkState(TessalAgentToolsModel* state);

    // Off without a work state: there is nothing to allow.
    bool controlAllowed() const;
    bool captureAllowed() const;
    void setControlAllowed(bool allowed);
    void setCaptureAllowed(bool allowed);

    bool isChecking() const { return checkID_.has_value(); }
    bool hasDesktopState() const { return desktop_.has_value(); }
    bool accessibilityEnabled() const { return desktop_ && desktop_->accessibilityGranted; }
    bool captureAvailable() const { return desktop_ && desktop_->screenCaptureGranted; }

    // Reads the desktop again; the consents are read as they stand at every call.
    Q_INVOKABLE void refresh();

signals:
    void changed();

private:
    void consentMayHaveChanged();

    std::shared_ptr<MainExecutor> executor_;
    Probe probe_;
    QPointer<TessalAgentToolsModel> workState_;
    QMetaObject::Connection workStateConnection_;
    std::optional<MacPermissionState> desktop_;
    std::optional<unsigned long long> checkID_;
    unsigned long long nextCheckID_ = 1;
    // The consents as last published, to tell a change apart.
    std::pair<bool, bool> shown_{false, false};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessal
