#pragma once

// When a project row's information popover opens and closes: 0.65 s after the pointer
// rests on the title, 0.18 s after it leaves, at once when it enters the popover, and
// not again after a click until the pointer has left the title. At most one timer is
// pending; the timer is a port so that tests move time themselves.

#include <chrono>
#include <functional>
#include <memory>

namespace tessal {

class TessalSidebarHoverMachine {
public:
    // Starts a one-shot timer; the returned function cancels it (a cancelled timer
    // never fires).
    using Timer = std::function<std::function<void()>(std::chrono::milliseconds, std::function<void()>)>;
    static constexpr std::chrono::milliseconds openDelay{650};
    static constexpr std::chrono::milliseconds closeDelay{180};

    explicit TessalSidebarHoverMachine(Timer timer);
    ~TessalSidebarHoverMachine();
    TessalSidebarHoverMachine(const TessalSidebarHoverMachine&) = delete;
    TessalSidebarHoverMachine& operator=(const TessalSidebarHoverMachine&) = delete;

    bool showsInfo() const { return showsInfo_; }
    bool showsEditor() const { return showsEditor_; }
    bool isPending() const { return static_cast<bool>(cancel_); }
    // Told whenever showsInfo changes.
    std::function<void()> changed;

    void titleEntered();
    void titleExited();
    void popoverEntered();
    void popoverExited();
    // A click on a row control, the actions menu, the popover's edit action, or the
    // row going away.
    void dismissInfo();
    void setShowsEditor(bool shows) { showsEditor_ = shows; }
    // The popover closed by other means (Escape, a click outside).
    void popoverClosed();

private:
    void scheduleInfo(bool visible, bool immediately);
    void cancelPending();
    void setShowsInfo(bool shows);

    Timer timer_;
    std::function<void()> cancel_;
    bool showsInfo_ = false;
    bool showsEditor_ = false;
    bool suppressesInfoUntilExit_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tessal
