/*
 * Relays the two consents held by the work state and reads the desktop on a detached thread, with
 * one changed() signal for everything. A consent write goes to the consent object first and then
 * through consentMayHaveChanged(), which compares with shown_ so that a change reported twice is
 * published once. Each refresh() takes a new number, and its result is stored on the main thread
 * only while checkID_ still holds that number.
 */
#include "TessalApp/Settings/TessalComputerControlSettings.h"

#include <thread>
#include <utility>

#include "Platform/MainExecutor.h"
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/Basics/QtMainExecutor.h"

namespace tessal {

namespace {

MacPermissionState readDesktop() { return MacController().permissions(); }

}  // namespace

TessalComputerControlSettings::TessalComputerControlSettings(QObject* parent)
    : TessalComputerControlSettings(nullptr, nullptr, parent) {}

TessalComputerControlSettings::TessalComputerControlSettings(std::shared_ptr<MainExecutor> executor, Probe probe,
                                                             QObject* parent)
    : QObject(parent), executor_(std::move(executor)), probe_(std::move(probe)) {
    if (!executor_) executor_ = std::make_shared<QtMainExecutor>(this);
    if (!probe_) probe_ = &readDesktop;
}

// A result posted before this and run after it finds a false flag or an expired weak_ptr, and
// leaves `this` untouched.
TessalComputerControlSettings::~TessalComputerControlSettings() { *alive_ = false; }

void TessalComputerControlSettings::setWorkState(TessalAgentToolsModel* state) {
    if (workState_ == state) return;
    // Cut before the pointer is replaced, or the old state would go on reporting to this page.
    QObject::disconnect(workStateConnection_);
    workState_ = state;
    // The automation centre and the agent's consent review change the same flags.
    if (state)
        workStateConnection_ = connect(state, &TessalAgentToolsModel::changed, this,
                                       &TessalComputerControlSettings::consentMayHaveChanged);
    shown_ = {controlAllowed(), captureAllowed()};
    emit changed();
}

bool TessalComputerControlSettings::controlAllowed() const {
    return workState_ && workState_->consent() && workState_->consent()->controlAllowed();
}

bool TessalComputerControlSettings::captureAllowed() const {
    return workState_ && workState_->consent() && workState_->consent()->captureAllowed();
}

void TessalComputerControlSettings::setControlAllowed(bool allowed) {
    if (!workState_ || !workState_->consent()) return;
    workState_->consent()->setControlAllowed(allowed);
    // If the work state has already signalled this change, shown_ matches by now and nothing more
    // is emitted.
    consentMayHaveChanged();
}

void TessalComputerControlSettings::setCaptureAllowed(bool allowed) {
    if (!workState_ || !workState_->consent()) return;
    workState_->consent()->setCaptureAllowed(allowed);
    consentMayHaveChanged();
}

void TessalComputerControlSettings::consentMayHaveChanged() {
    const std::pair now{controlAllowed(), captureAllowed()};
    if (now == shown_) return;
    shown_ = now;
    emit changed();
}

void TessalComputerControlSettings::refresh() {
    const auto id = nextCheckID_++;
    // Supersedes a reading still under way: if 1 is running and this stores 2, result 1 no longer
    // matches and is dropped. desktop_ keeps its last reading until the new one arrives.
    checkID_ = id;
    shown_ = {controlAllowed(), captureAllowed()};
    emit changed();
    // Left to finish on its own: the page never waits for the desktop.
    std::thread([probe = probe_, executor = executor_, alive = std::weak_ptr<bool>(alive_), this, id] {
        std::optional<MacPermissionState> state;
        try {
            state = probe();
        } catch (...) {
            // An unreadable desktop offers neither.
            state = MacPermissionState{};
        }
        executor->post([alive, this, id, state] {
            const auto living = alive.lock();
            // The lifetime tests must come first, since checkID_ is read through `this`.
            if (!living || !*living || checkID_ != id) return;
            desktop_ = state;
            checkID_.reset();
            emit changed();
        });
    }).detach();
}

}  // namespace tessal
