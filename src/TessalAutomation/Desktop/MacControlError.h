#pragma once

// The failures of the desktop controller, each with its one sentence for the user.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class MacControlError : public Error {
public:
    enum class Kind {
        actionFailed,
        accessibilityRequired,
        applicationUnavailable,
        activationFailed,
        invalidURL,
        browserRequired,
        inspectionFailed,
        snapshotExpired,
        targetNotFrontmost,
        elementUnavailable,
        unsupportedAction,
        secureField,
        textTooLong,
        ownApplication,
    };

    explicit MacControlError(Kind kind, std::string detail = {});

    Kind kind() const { return kind_; }
    // The message of `actionFailed`; empty for the other cases.
    const std::string& detail() const { return detail_; }

    bool operator==(const MacControlError& other) const { return kind_ == other.kind_ && detail_ == other.detail_; }

private:
    Kind kind_;
    std::string detail_;
};

}  // namespace tessal
