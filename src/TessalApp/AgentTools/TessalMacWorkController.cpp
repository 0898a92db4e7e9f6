/*
 * Passes the desktop tools' calls through to the shared MacController and adds two conditions of
 * its own, the user's consent and the kind of session. Consent enters in permissions() and
 * requestAccessibility(); the other calls do not ask it, so a caller learns what is allowed from
 * permissions() before acting. activate() and pressKey() test the session before they forward.
 * Errors thrown by the controller pass through uncaught.
 */
#include "TessalApp/AgentTools/TessalMacWorkController.h"

#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"
#include "TessalApp/AgentTools/TessalMacWorkError.h"
#include "TessalApp/AgentTools/TessalScreenshotCapture.h"
#include "TessalAutomation/Desktop/MacControlError.h"

namespace tessal {

TessalMacWorkController::TessalMacWorkController(std::shared_ptr<MacController> controller,
                                                 std::shared_ptr<TessalDesktopControlConsent> consent)
    : controller_(std::move(controller)), consent_(std::move(consent)) {}

MacPermissionState TessalMacWorkController::permissions() {
    const auto system = controller_->permissions();
    // Filled by position, control first and capture second. Capture needs a third condition: with
    // consent on and the system's grant given, a Wayland session still reports false.
    return {consent_->controlAllowed() && system.accessibilityGranted,
            consent_->captureAllowed() && system.screenCaptureGranted && canActivate()};
}

void TessalMacWorkController::requestAccessibility() {
    // Without consent this does nothing and reports nothing; the caller sees the outcome in
    // permissions().
    if (consent_->controlAllowed()) controller_->requestAccessibility();
}

std::vector<DesktopApplication> TessalMacWorkController::applications() { return controller_->applications(); }

std::vector<DesktopApplication> TessalMacWorkController::availableApplications() {
    return controller_->availableApplications();
}

DesktopApplication TessalMacWorkController::launch(const std::string& applicationID) {
    return controller_->launch(applicationID);
}

void TessalMacWorkController::activate(const DesktopApplication& application) {
    // Tested before forwarding, because the sentence says that no action was sent.
    if (!canActivate()) throw TessalMacWorkError(TessalMacWorkError::needsX11Sentence());
    controller_->activate(application);
}

AutomationSnapshot TessalMacWorkController::inspect(const DesktopApplication& application) {
    return controller_->inspect(application);
}

void TessalMacWorkController::click(std::int64_t elementID, const Uuid& snapshotID) {
    controller_->click(elementID, snapshotID);
}

NativeElementInfo TessalMacWorkController::elementInfo(std::int64_t elementID, const Uuid& snapshotID) {
    return controller_->elementInfo(elementID, snapshotID);
}

std::optional<ScreenRect> TessalMacWorkController::elementFrame(std::int64_t elementID, const Uuid& snapshotID) {
    return controller_->elementFrame(elementID, snapshotID);
}

void TessalMacWorkController::typeText(std::string_view text, std::int64_t elementID, const Uuid& snapshotID) {
    controller_->typeText(text, elementID, snapshotID);
}

void TessalMacWorkController::pressKey(std::string_view key, const DesktopApplication& application) {
    if (!canActivate()) throw TessalMacWorkError(TessalMacWorkError::needsX11Sentence());
    controller_->pressKey(key, application);
}

DesktopApplication TessalMacWorkController::openProject(const std::filesystem::path&) {
    // Throws for any folder, so callers must expect the error and never a result.
    throw MacControlError(MacControlError::Kind::applicationUnavailable);
}

// Asked anew on each call; whatever is not reported as Wayland counts as able.
bool TessalMacWorkController::canActivate() const { return !TessalScreenshotCapture::isWaylandSession(); }

}  // namespace tessal
