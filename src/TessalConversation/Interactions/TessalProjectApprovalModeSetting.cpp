/*
 * Keeps the chosen mode in memory and saves a change of it to the user defaults, with toRaw as the
 * one place that spells the stored names.
 */
#include "TessalConversation/Interactions/TessalProjectApprovalModeSetting.h"

#include "Platform/UserDefaults.h"

namespace tessal {

// `mode_` is read through `defaults_`, so `defaults_` must stay declared first: members are
// initialised in the order of their declaration.
TessalProjectApprovalModeSetting::TessalProjectApprovalModeSetting(std::shared_ptr<UserDefaults> defaults)
    : defaults_(std::move(defaults)),
      mode_(fromRaw(defaults_->stringForKey(key).value_or("")).value_or(Mode::approveForMe)) {}

bool TessalProjectApprovalModeSetting::select(Mode mode) {
    if (mode == mode_) return false;
    mode_ = mode;
    defaults_->setString(key, toRaw(mode));
    return true;
}

std::string_view TessalProjectApprovalModeSetting::toRaw(Mode mode) {
    switch (mode) {
        case Mode::askForApproval:
            return "askForApproval";
        case Mode::approveForMe:
            return "approveForMe";
        case Mode::fullAccess:
            return "fullAccess";
    }
    return "approveForMe";
}

std::optional<TessalProjectApprovalModeSetting::Mode> TessalProjectApprovalModeSetting::fromRaw(std::string_view raw) {
    // A new mode must join this list too, or its saved name reads as unknown.
    for (Mode mode : {Mode::askForApproval, Mode::approveForMe, Mode::fullAccess}) {
        if (toRaw(mode) == raw) return mode;
    }
    return std::nullopt;
}

}  // namespace tessal
