#pragma once

// The screen capture service over X11: the ordinary windows of other applications and
// the RandR monitors as sources, a window captured through XComposite, a display through
// the root window with this application's windows hidden meanwhile. Every X11 call runs
// on the caller's worker over the service's own connection, one call at a time. Under
// Wayland capture is refused (`permissionRequired`) and nothing can grant it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "TessalApp/AgentTools/TessalScreenshotSource.h"

namespace tessal {

class MainExecutor;
class X11Display;
struct X11Window;

class TessalScreenshotCapture : public TessalScreenshotCapturing {
public:
    // This application's windows, on the main thread: `hide` hides every shown one and
    // returns their X ids; `show` shows those again, bottom to top.
    struct OwnWindows {
        std::function<std::vector<std::uint32_t>()> hide;
        std::function<void(const std::vector<std::uint32_t>&)> show;
    };

    TessalScreenshotCapture(std::shared_ptr<MainExecutor> executor, OwnWindows own);
    ~TessalScreenshotCapture() override;

    std::vector<TessalScreenshotSource> sources(std::stop_token stop) override;
    std::string capture(const TessalScreenshotSource& source, std::stop_token stop) override;
    std::string captureRaised(const TessalScreenshotSource& source, std::stop_token stop) override;
    bool requestPermission() override { return !isWaylandSession(); }
    bool openPermissionSettings() override { return false; }
    bool canGrantPermission() const override { return !isWaylandSession(); }

    // Whether a viewable window stacked above `window` (bottom to top in `stacking`)
    // overlaps it.
    static bool isCovered(std::uint32_t window, const std::vector<std::uint32_t>& stacking,
                          const std::vector<X11Window>& windows);

    // XDG_SESSION_TYPE is "wayland", or WAYLAND_DISPLAY is set and no X server answers.
    static bool isWaylandSession();
    // How long a display capture waits after this application's windows are unmapped.
    static constexpr std::chrono::milliseconds settleDelay{150};

private:
    X11Display& display();
    std::vector<TessalScreenshotSource> listSources(X11Display& display);
    std::string captureDisplay(X11Display& display, std::uint32_t displayID, const std::stop_token& stop);
    std::string captureWindow(const TessalScreenshotSource& source, bool raise, const std::stop_token& stop);

    std::shared_ptr<MainExecutor> executor_;
    OwnWindows own_;
    std::mutex mutex_;
    std::unique_ptr<X11Display> display_;
};

}  // namespace tessal
