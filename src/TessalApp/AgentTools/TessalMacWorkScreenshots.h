#pragma once

// The agent's window list and screenshot tools for one response: "tessal_mac_windows"
// lists the capturable windows of one running application and hands out one source id
// per window; "tessal_mac_screenshot" captures one listed window once, gives its pixels
// to the model and records the image with the reply. Asks for the capture consent at
// most once per run, turns away a call while another runs, and answers every failure
// but a cancellation with one sentence.
//
// Runs on the response's worker; its state is kept under one lock, never held across
// the capture service, the image loader or the recording of the image.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Chat/TessalImageAttachment.h"
#include "ModelDomain/Development/DevelopmentExternalTool.h"
#include "ModelDomain/Development/DevelopmentToolCall.h"
#include "TessalApp/AgentTools/MCPActionReview.h"
#include "TessalApp/AgentTools/TessalScreenshotSource.h"
#include "TessalCore/Tools/DevelopmentExternalResult.h"

namespace tessal {

class TessalDesktopControlConsent;

class TessalMacWorkScreenshots {
public:
    static constexpr std::size_t maximumWindows = 64;

    struct Dependencies {
        std::shared_ptr<TessalScreenshotCapturing> captureService;
        // True while the run belongs to the live interactive response.
        std::function<bool()> validateCurrent;
        // Records the image with the reply; throws when it cannot.
        std::function<void(const TessalImageAttachment&)> onCaptured;
        // The capture consent's review; true when allowed and the run is still live.
        std::function<bool(const MCPActionReview&)> review;
        std::shared_ptr<TessalDesktopControlConsent> consent;
        // Takes the run's action marks off the screen; true when some were showing. Without
        // a compositor a window's picture holds whatever covers it on screen.
        std::function<bool()> clearActionOverlay;
        std::stop_token cancel;
    };

    // How long an uncovered window gets to paint itself again before it is captured.
    static constexpr std::chrono::milliseconds repaintAfterOverlay{250};

    explicit TessalMacWorkScreenshots(Dependencies dependencies);

    static const std::vector<DevelopmentExternalTool>& definitions();
    static bool handles(std::string_view name);
    // Linux application ids: a desktop-entry ID or "pid:" and up to ten digits.
    static bool isApplicationID(std::string_view id);

    // Throws CancellationError only.
    DevelopmentExternalResult execute(const DevelopmentToolCall& call);

private:
    void checkCurrent() const;
    std::string argument(const std::string& name, const DevelopmentToolCall& call) const;
    DevelopmentExternalResult listWindows(const std::string& applicationID);
    DevelopmentExternalResult capture(const std::string& sourceID);
    std::vector<TessalScreenshotSource> availableSources();
    static std::string failureDescription(const std::exception_ptr& error);

    const Dependencies dependencies_;
    mutable std::mutex mutex_;
    std::map<std::string, TessalScreenshotSource> sourcesByID_;
    bool permissionRequested_ = false;
    bool processing_ = false;
};

}  // namespace tessal
