/*
 * Reads and writes the two grants directly in the shared settings store and holds no copy, so a
 * change counts from the next read. A grant without a stored value reads as not allowed.
 */
#include "TessalApp/AgentTools/TessalDesktopControlConsent.h"

#include "Platform/UserDefaults.h"

namespace tessal {

TessalDesktopControlConsent::TessalDesktopControlConsent(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)) {}

bool TessalDesktopControlConsent::controlAllowed() const { return defaults_->boolForKey(controlKey).value_or(false); }

bool TessalDesktopControlConsent::captureAllowed() const { return defaults_->boolForKey(captureKey).value_or(false); }

void TessalDesktopControlConsent::setControlAllowed(bool allowed) { defaults_->setBool(controlKey, allowed); }

void TessalDesktopControlConsent::setCaptureAllowed(bool allowed) { defaults_->setBool(captureKey, allowed); }

}  // namespace tessal
