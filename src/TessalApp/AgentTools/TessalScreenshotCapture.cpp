/*
 * Lists the windows and displays of an X11 session and captures one of them as a PNG. sources and
 * captureWindow hold the same mutex for their whole run, so listing and capturing do not overlap
 * on the shared connection, which display opens when needed. A window is captured only if a fresh
 * listing still contains it, and may first be raised. For a display, the application's own windows
 * are hidden during the capture and shown again afterwards. Stop requests are checked between the
 * slow steps and end in a CancellationError.
 */
#include "TessalApp/AgentTools/TessalScreenshotCapture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "Platform/ImageCodec.h"
#include "Platform/MainExecutor.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalAutomation/Desktop/PreviewWindowChoice.h"
#include "TessalAutomation/DesktopDisplay/DesktopEntries.h"
#include "TessalAutomation/DesktopDisplay/ScreenCapture.h"
#include "TessalAutomation/DesktopDisplay/X11Display.h"

namespace tessal {
namespace {

constexpr int kMaximumSide = 2048;
constexpr double kMinimumWindowSide = 100;

[[noreturn]] void failCapture(TessalScreenshotCaptureError::Kind kind) { throw TessalScreenshotCaptureError(kind); }

void stopCaptureIfRequested(const std::stop_token& stop) {
    if (stop.stop_requested()) throw CancellationError();
}

// No image or one without area means that the source is unavailable, while a codec failure is
// reported as an encoding error. The catch branch needs no return because failCapture does not
// return.
std::string png(std::optional<DecodedImage> image) {
    if (!image || image->width <= 0 || image->height <= 0)
        failCapture(TessalScreenshotCaptureError::Kind::sourceUnavailable);
    try {
        return ImageCodec::encodePng(ImageCodec::scaledToFit(std::move(*image), kMaximumSide));
    } catch (const ImageCodecError&) {
        failCapture(TessalScreenshotCaptureError::Kind::encodingFailed);
    }
}

// The desktop entry of a window's application, found by its window class.
const DesktopEntries::Entry* entryFor(const std::vector<DesktopEntries::Entry>& entries, const X11Window& window) {
    // The first pass goes through all entries, so a matching startupWMClass wins over an id match
    // that stands earlier in the list. In the second, class "Gedit" finds the id "org.gnome.gedit"
    // by its ending ".gedit". The result points into entries and is valid only as long as that
    // vector.
    const std::string wanted = text::lowercased(window.windowClass);
    const std::string instance = text::lowercased(window.instance);
    for (const auto& entry : entries)
        if (!entry.startupWMClass.empty() && text::lowercased(entry.startupWMClass) == wanted) return &entry;
    for (const auto& entry : entries) {
        const std::string id = text::lowercased(entry.id);
        if (!wanted.empty() && (id == wanted || id == instance || text::endsWith(id, "." + wanted))) return &entry;
    }
    return nullptr;
}

// Leaves out this process's own windows, untitled ones and those under 100 on either side: 100 by
// 100 qualifies, 99 by 400 does not.
bool qualifies(X11Display& display, const X11Window& window, const std::string& title) {
    return window.normalType && window.viewable && window.processIdentifier != ::getpid() &&
           window.frame.width >= kMinimumWindowSide && window.frame.height >= kMinimumWindowSide &&
           !display.isHidden(window.id) && !text::trimmed(title).empty();
}

}  // namespace

TessalScreenshotCapture::TessalScreenshotCapture(std::shared_ptr<MainExecutor> executor, OwnWindows own)
    : executor_(std::move(executor)), own_(std::move(own)) {}

TessalScreenshotCapture::~TessalScreenshotCapture() = default;

// A session type of "wayland" decides alone. Otherwise a Wayland display counts only when DISPLAY
// is unset or empty, so with both set and another type or none, X11 is used.
bool TessalScreenshotCapture::isWaylandSession() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && std::string_view(type) == "wayland") return true;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    return wayland && *wayland && (!x11 || !*x11);
}

// Replaces a lost connection, which would leave earlier references dangling, so it is called with
// mutex_ held and the result is used only under that lock.
X11Display& TessalScreenshotCapture::display() {
    if (isWaylandSession()) failCapture(TessalScreenshotCaptureError::Kind::permissionRequired);
    if (!display_ || !display_->isConnected()) display_ = X11Display::open();
    if (!display_) failCapture(TessalScreenshotCaptureError::Kind::permissionRequired);
    return *display_;
}

std::vector<TessalScreenshotSource> TessalScreenshotCapture::listSources(X11Display& display) {
    const auto entries = DesktopEntries::all();
    std::vector<TessalScreenshotSource> windows;
    for (const auto& window : display.clientList()) {
        const std::string title = display.windowTitle(window.id);
        if (!qualifies(display, window, title)) continue;
        const auto* entry = entryFor(entries, window);
        const std::string application = entry ? entry->name : window.windowClass;
        const std::string trimmed = text::trimmed(title);
        TessalScreenshotWindowTarget target{window.id, window.processIdentifier,
                                            entry ? entry->id : window.windowClass};
        // The application name is put before the title unless it is empty or the same as the
        // title, which would show one name twice.
        const std::string name =
            application.empty() || application == trimmed ? trimmed : application + " \u2014 " + trimmed;
        windows.push_back(
            {"window-" + std::to_string(window.processIdentifier) + "-" + std::to_string(window.id), name, target});
    }
    std::stable_sort(windows.begin(), windows.end(),
                     [](const auto& a, const auto& b) { return text::compareNumeric(a.name, b.name) < 0; });
    auto monitors = display.monitors();
    std::sort(monitors.begin(), monitors.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    // The source id carries the monitor's own number and the label its position: monitors 70 and
    // 91 become "display-70", shown as Display 1, and "display-91", shown as Display 2. Without
    // monitors a single display 0 is listed, which captureDisplay maps to the root frame.
    std::vector<std::uint32_t> displayIDs;
    for (const auto& monitor : monitors) displayIDs.push_back(monitor.name);
    if (displayIDs.empty()) displayIDs.push_back(0);
    for (std::size_t index = 0; index < displayIDs.size(); ++index)
        windows.push_back({"display-" + std::to_string(displayIDs[index]),
                           TessalAppText::bundle().format("screenshotDisplayName", "Display %d",
                                                          {static_cast<std::int64_t>(index + 1)}),
                           TessalScreenshotDisplayTarget{displayIDs[index]}});
    return windows;
}

std::vector<TessalScreenshotSource> TessalScreenshotCapture::sources(std::stop_token stop) {
    std::lock_guard lock(mutex_);
    // Checked after the lock is taken, since the wait for another capture may have been long.
    stopCaptureIfRequested(stop);
    auto result = listSources(display());
    stopCaptureIfRequested(stop);
    return result;
}

bool TessalScreenshotCapture::isCovered(std::uint32_t window, const std::vector<std::uint32_t>& stacking,
                                        const std::vector<X11Window>& windows) {
    // Dialogs are passed on like normal windows, although the source list leaves them out, because
    // a dialog can cover a window too.
    std::vector<PreviewWindow> listed;
    for (const auto& candidate : windows)
        listed.push_back(PreviewWindow{candidate.id, candidate.processIdentifier, candidate.viewable,
                                       candidate.normalType || candidate.dialogType, candidate.frame});
    return PreviewWindowChoice::isCovered(window, std::vector<unsigned long>(stacking.begin(), stacking.end()), listed);
}

std::string TessalScreenshotCapture::capture(const TessalScreenshotSource& source, std::stop_token stop) {
    return captureWindow(source, false, stop);
}

std::string TessalScreenshotCapture::captureRaised(const TessalScreenshotSource& source, std::stop_token stop) {
    return captureWindow(source, true, stop);
}

std::string TessalScreenshotCapture::captureWindow(const TessalScreenshotSource& source, bool raise,
                                                   const std::stop_token& stop) {
    std::lock_guard lock(mutex_);
    stopCaptureIfRequested(stop);
    X11Display& x11 = display();
    if (const auto* target = std::get_if<TessalScreenshotDisplayTarget>(&source.target))
        return captureDisplay(x11, target->displayID, stop);
    const auto& target = std::get<TessalScreenshotWindowTarget>(source.target);
    const auto listed = listSources(x11);
    // The whole target is compared, not just the window id, so an id that now belongs to another
    // process does not count as the same window.
    const bool present = std::any_of(listed.begin(), listed.end(), [&](const TessalScreenshotSource& candidate) {
        const auto* window = std::get_if<TessalScreenshotWindowTarget>(&candidate.target);
        return window && *window == target;
    });
    if (!present) failCapture(TessalScreenshotCaptureError::Kind::sourceUnavailable);
    // Activation is requested only for a covered window, so an uncovered one is captured without
    // delay. If the window is still covered after one second, the capture goes ahead anyway.
    if (raise && isCovered(target.windowID, x11.stackingList(), x11.clientList()) &&
        x11.requestActivation(target.windowID)) {
        // The window manager raises it in its own time: a bounded wait for nothing above it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (isCovered(target.windowID, x11.stackingList(), x11.clientList()) &&
               std::chrono::steady_clock::now() < deadline) {
            stopCaptureIfRequested(stop);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::this_thread::sleep_for(settleDelay);
    }
    auto image = ScreenCapture::captureWindowContents(x11, target.windowID);
    stopCaptureIfRequested(stop);
    return png(std::move(image));
}

std::string TessalScreenshotCapture::captureDisplay(X11Display& x11, std::uint32_t displayID,
                                                    const std::stop_token& stop) {
    std::optional<ScreenRect> area;
    const auto monitors = x11.monitors();
    for (const auto& monitor : monitors)
        if (monitor.name == displayID) area = monitor.frame;
    // The root frame stands in only for display 0 with no monitors listed. An unknown display
    // fails here, before any window has been hidden.
    if (!area && monitors.empty() && displayID == 0) area = x11.rootFrame();
    if (!area) failCapture(TessalScreenshotCaptureError::Kind::sourceUnavailable);
    // X11 cannot leave windows out of the root's picture: this application's windows are
    // hidden for the capture and shown again in their old stacking order.
    std::vector<std::uint32_t> hidden;
    if (own_.hide)
        hidden = callOnMain<std::vector<std::uint32_t>>(*executor_, stop, [hide = own_.hide] { return hide(); });
    std::optional<DecodedImage> image;
    // Any failure is held back so that the hidden windows are still shown again; image then stays
    // empty and png reports the source as unavailable. The stop check at the end waits for the
    // same reason.
    try {
        x11.waitUntilUnmapped(hidden, std::chrono::seconds(2));
        std::this_thread::sleep_for(settleDelay);
        image = ScreenCapture::captureArea(x11, *area);
    } catch (...) {
    }
    if (!hidden.empty() && own_.show) {
        // Windows found in the stacking list come first in that order, and hidden ones missing
        // from it follow, so none is left out. With 5, 9, 7 hidden and a stacking of 7, 3, 5, the
        // order is 7, 5, 9.
        std::vector<std::uint32_t> order;
        for (const auto window : x11.stackingList())
            if (std::find(hidden.begin(), hidden.end(), window) != hidden.end()) order.push_back(window);
        for (const auto window : hidden)
            if (std::find(order.begin(), order.end(), window) == order.end()) order.push_back(window);
        // The callback and the order are copied into the task, because it may run after this
        // method has returned.
        executor_->post([show = own_.show, order] { show(order); });
    }
    stopCaptureIfRequested(stop);
    return png(std::move(image));
}

}  // namespace tessal
