#pragma once

#include <string>

#include "Platform/Error.h"

namespace tessal {

// The one error of the project workspace: a complete English sentence, shown as an
// error line or returned to the model as an unsuccessful tool result.
class DevelopmentError : public Error {
public:
    explicit DevelopmentError(std::string message) : Error(std::move(message)) {}
};

}  // namespace tessal
