#include "TessalAutomation/Desktop/MacControlError.h"

namespace tessal {

namespace {

std::string messageFor(MacControlError::Kind kind, const std::string& detail) {
    using Kind = MacControlError::Kind;
    switch (kind) {
        case Kind::actionFailed:
            return "Linux could not perform this action. " + detail;
        case Kind::accessibilityRequired:
            return "Turn on accessibility support for this desktop session (system settings \u2192 Accessibility), "
                   "then inspect again.";
        case Kind::applicationUnavailable:
            return "The selected app is no longer running. Refresh the app list.";
        case Kind::activationFailed:
            return "Linux could not bring the selected app to the front.";
        case Kind::invalidURL:
            return "Use a complete http:// or https:// web address without embedded credentials.";
        case Kind::browserRequired:
            return "Choose a running supported browser for browser navigation.";
        case Kind::inspectionFailed:
            return "This app did not provide an accessible window. Open a visible window and inspect again.";
        case Kind::snapshotExpired:
            return "This inspection is out of date. Inspect the app again before acting.";
        case Kind::targetNotFrontmost:
            return "Bring the inspected app to the front, then inspect again before acting.";
        case Kind::elementUnavailable:
            return "That element changed or is no longer available. Inspect the app again.";
        case Kind::unsupportedAction:
            return "This element does not support the requested action. Inspect again and choose an available element.";
        case Kind::secureField:
            return "Tessal does not read or type into secure text fields.";
        case Kind::textTooLong:
            return "Limit one text action to 12,000 characters.";
        case Kind::ownApplication:
            return "Tessal does not inspect or control its own windows.";
    }
    return {};
}

}  // namespace

MacControlError::MacControlError(Kind kind, std::string detail)
    : Error(messageFor(kind, detail)), kind_(kind), detail_(kind == Kind::actionFailed ? std::move(detail) : "") {}

}  // namespace tessal
