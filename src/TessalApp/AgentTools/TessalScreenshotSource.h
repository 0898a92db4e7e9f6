#pragma once

// One capturable thing on the screen, a window of another application or a whole
// display, the capture failures, and the capture service's interface. The X11 service
// is TessalScreenshotCapture.h; the picker (TessalScreenshotPickerState.h) lists and
// captures through the interface, so that tests can give it a fake.

#include <cstdint>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Error.h"

namespace tessal {

struct TessalScreenshotWindowTarget {
    std::uint32_t windowID = 0;
    std::int32_t processID = 0;
    std::string bundleIdentifier;

    bool operator==(const TessalScreenshotWindowTarget&) const = default;
};

struct TessalScreenshotDisplayTarget {
    std::uint32_t displayID = 0;

    bool operator==(const TessalScreenshotDisplayTarget&) const = default;
};

using TessalScreenshotTarget = std::variant<TessalScreenshotWindowTarget, TessalScreenshotDisplayTarget>;

struct TessalScreenshotSource {
    std::string id;    // "window-<pid>-<window>" or "display-<n>"
    std::string name;  // shown, and the name of a capture
    TessalScreenshotTarget target;

    bool operator==(const TessalScreenshotSource&) const = default;
};

class TessalScreenshotCaptureError : public Error {
public:
    enum class Kind { permissionRequired, sourceUnavailable, encodingFailed };
    explicit TessalScreenshotCaptureError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The screen capture service. `sources` and `capture` block and run on a worker (one
// call at a time); the permission calls run on the main thread.
class TessalScreenshotCapturing {
public:
    virtual ~TessalScreenshotCapturing() = default;
    // Windows first (by name, numbers by value), then the displays.
    virtual std::vector<TessalScreenshotSource> sources(std::stop_token stop) = 0;
    // PNG bytes of the source, at most 2,048 pixels on the long side.
    virtual std::string capture(const TessalScreenshotSource& source, std::stop_token stop) = 0;
    // The same, with a window that another covers raised above it first, as the desktop
    // tools' actions raise theirs: without a compositor a covered part is black.
    virtual std::string captureRaised(const TessalScreenshotSource& source, std::stop_token stop) {
        return capture(source, stop);
    }
    virtual bool requestPermission() = 0;
    virtual bool openPermissionSettings() = 0;
    // Whether anything can grant the permission (false where capture cannot work at all).
    virtual bool canGrantPermission() const { return true; }
};

}  // namespace tessal
