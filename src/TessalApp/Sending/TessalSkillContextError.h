#pragma once

// The skill instructions of a chat request do not fit the chat's context.

#include "Platform/Error.h"

namespace tessal {

class TessalSkillContextError : public Error {
public:
    TessalSkillContextError();
};

}  // namespace tessal
