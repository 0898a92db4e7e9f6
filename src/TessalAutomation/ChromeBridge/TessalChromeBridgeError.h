#pragma once

// The six ways the Chrome bridge fails, each with the one sentence a user is shown.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalChromeBridgeError : public Error {
public:
    enum class Kind { invalidPath, invalidMessage, invalidOrigin, unavailable, timeout, storage };

    explicit TessalChromeBridgeError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    std::string message() const override;

    bool operator==(const TessalChromeBridgeError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
