#pragma once

// The one error of the saved task state: a complete English sentence that is shown to
// the user or handed to the model as a failed step.

#include <string>
#include <utility>

#include "Platform/Error.h"

namespace tessal {

class TessalDevelopmentTaskStateError : public Error {
public:
    explicit TessalDevelopmentTaskStateError(std::string message) : Error(std::move(message)) {}

    bool operator==(const TessalDevelopmentTaskStateError& other) const { return message_ == other.message_; }
};

}  // namespace tessal
