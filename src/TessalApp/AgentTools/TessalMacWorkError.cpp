/*
 * Builds the sentences with which the desktop tools answer the model, and reads application ids
 * that name a process. Some sentences go through TessalAppText with a key and an English text, the
 * others are returned as they stand. namesTessal() relies on processID(), so both read a number
 * the same way.
 */
#include "TessalApp/AgentTools/TessalMacWorkError.h"

#include <unistd.h>

#include <limits>

#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

std::string TessalMacWorkError::argumentSentence() {
    return "Use the exact native desktop tool fields and IDs returned by this response's app list and inspection. "
           "Arbitrary code, shell commands and extra fields are unavailable.";
}

std::string TessalMacWorkError::planModeSentence() {
    return TessalAppText::string("desktopPlanModeInspectOnly",
                                 "Plan mode can inspect desktop apps but cannot open or control them.");
}

std::string TessalMacWorkError::notRunningSentence() {
    return "Use a running application_id returned by tessal_mac_apps. Open the app first when it is installed but "
           "not running.";
}

std::string TessalMacWorkError::staleSentence() {
    return "The native inspection is stale, belongs to another app, or the app restarted. Inspect this application "
           "again before acting.";
}

std::string TessalMacWorkError::targetChangedSentence() {
    return "The native target changed and requires a new inspection and review.";
}

std::string TessalMacWorkError::controlsChangedSentence() {
    return "The app's visible controls changed after inspection. Inspect again before sending a keyboard action.";
}

std::string TessalMacWorkError::xcodeUnavailableSentence() {
    return "Installed Xcode is unavailable in the native application catalog.";
}

// Answers a repeated request, while declinedSentence() answers the refusal itself; the screenshot
// tools use the two in that order.
std::string TessalMacWorkError::alreadyDeclinedSentence() {
    return "This native action was already declined. It was not requested or run again.";
}

std::string TessalMacWorkError::declinedSentence() {
    return "The native action was declined. No action was sent; do not retry it through another tool, launcher or a "
           "newly captured snapshot.";
}

std::string TessalMacWorkError::projectSentence() {
    return "Use an existing relative .xcodeproj or .xcworkspace directory inside the active project. Parent "
           "traversal and symbolic links are unavailable.";
}

std::string TessalMacWorkError::needsX11Sentence() {
    return TessalAppText::string("desktopActionNeedsX11", "This action needs an X11 session. No action was sent.");
}

std::string TessalMacWorkError::ownWindowsSentence() {
    return "Tessal's own windows are out of reach of the desktop tools: choose another app from tessal_mac_apps, "
           "or tell the user what to do in Tessal.";
}

// Works on a lowercased copy, so "PID:0123" gives 123. The digits are a view into that copy, which
// must therefore outlive the loop.
std::optional<std::int32_t> TessalMacWorkError::processID(std::string_view applicationID) {
    const auto id = text::lowercased(applicationID);
    if (!id.starts_with("pid:")) return std::nullopt;
    const std::string_view digits = std::string_view(id).substr(4);
    // Ten digits at most keep the sum below 10,000,000,000, which cannot overflow 64 bits. Leading
    // zeros count towards the ten.
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (char digit : digits) {
        // Signs and blanks are refused too: "pid:+5" names no process.
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + (digit - '0');
    }
    // Checked before the cast, which would otherwise change the number: 2147483647 passes,
    // 2147483648 gives none.
    if (value < 1 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

bool TessalMacWorkError::namesTessal(std::string_view applicationID) {
    const auto id = text::lowercased(applicationID);
    // By the number it writes: "pid:0123" is process 123 as much as "pid:123" is.
    if (id.starts_with("pid:")) return processID(id) == ::getpid();
    // Whole ids are compared, so a longer id that merely begins like these does not match.
    return id == "ai.tessal" || id == "ai.tessal.desktop";
}

}  // namespace tessal
