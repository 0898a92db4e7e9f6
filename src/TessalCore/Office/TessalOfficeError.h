#pragma once

#include <string>

#include "Platform/Error.h"

namespace tessal {

// A failure of local Office processing; its message is the complete sentence shown to
// the user or returned to the model.
class TessalOfficeError : public Error {
public:
    explicit TessalOfficeError(std::string message) : Error(std::move(message)) {}

    bool operator==(const TessalOfficeError& other) const { return message() == other.message(); }
};

}  // namespace tessal
