#pragma once

#include "Platform/Error.h"

namespace tessal {

// Why a routing reply of the local model cannot be acted on.
class IntentRoutingError : public Error {
public:
    enum class Kind { invalidText, invalidRoute };

    static IntentRoutingError invalidText() { return IntentRoutingError(Kind::invalidText); }
    static IntentRoutingError invalidRoute() { return IntentRoutingError(Kind::invalidRoute); }

    Kind kind() const { return kind_; }

    // In the saved interface language.
    std::string errorDescription() const;
    std::string message() const override { return errorDescription(); }

    bool operator==(const IntentRoutingError& other) const { return kind_ == other.kind_; }

private:
    explicit IntentRoutingError(Kind kind) : kind_(kind) {}
    Kind kind_;
};

}  // namespace tessal
