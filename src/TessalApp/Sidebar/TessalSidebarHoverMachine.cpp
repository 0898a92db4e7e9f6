/*
 * Turns pointer events on a row's title and popover into delayed or immediate changes of
 * showsInfo_. Each enter or exit goes through scheduleInfo, which drops the pending timer before
 * it decides, so the latest event wins. A dismissal blocks opening until titleExited lifts the
 * block.
 */
#include "TessalApp/Sidebar/TessalSidebarHoverMachine.h"

namespace tessal {

TessalSidebarHoverMachine::TessalSidebarHoverMachine(Timer timer) : timer_(std::move(timer)) {}

TessalSidebarHoverMachine::~TessalSidebarHoverMachine() {
    *alive_ = false;
    cancelPending();
}

void TessalSidebarHoverMachine::titleEntered() { scheduleInfo(true, false); }

void TessalSidebarHoverMachine::titleExited() {
    suppressesInfoUntilExit_ = false;
    scheduleInfo(false, false);
}

void TessalSidebarHoverMachine::popoverEntered() { scheduleInfo(true, true); }

void TessalSidebarHoverMachine::popoverExited() { scheduleInfo(false, false); }

void TessalSidebarHoverMachine::dismissInfo() {
    cancelPending();
    setShowsInfo(false);
    suppressesInfoUntilExit_ = true;
}

void TessalSidebarHoverMachine::popoverClosed() { setShowsInfo(false); }

void TessalSidebarHoverMachine::scheduleInfo(bool visible, bool immediately) {
    cancelPending();
    if (visible && (suppressesInfoUntilExit_ || showsEditor_)) return;
    if (visible && immediately) {
        setShowsInfo(true);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    cancel_ = timer_(visible ? openDelay : closeDelay, [this, alive, visible] {
        if (alive.expired() || !*alive.lock()) return;
        // Cleared first, so isPending() is already false when setShowsInfo calls changed.
        cancel_ = nullptr;
        setShowsInfo(visible);
    });
}

void TessalSidebarHoverMachine::cancelPending() {
    if (!cancel_) return;
    // cancel_ is emptied before the call, so a cancel function that comes back into this object
    // finds nothing pending.
    auto cancel = std::move(cancel_);
    cancel_ = nullptr;
    cancel();
}

void TessalSidebarHoverMachine::setShowsInfo(bool shows) {
    if (shows == showsInfo_) return;
    showsInfo_ = shows;
    if (changed) changed();
}

}  // namespace tessal
