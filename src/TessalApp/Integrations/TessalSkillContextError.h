#pragma once

// Why the skills of a request cannot go with it: their instructions do not fit a chat's
// context, they could not be loaded (a leading slash command names no skill, or a
// document is missing or not text), or one document is over 64 KiB.

#include "Platform/Error.h"

namespace tessal {

class TessalSkillContextError : public Error {
public:
    enum class Kind { tooLarge, unavailable, documentTooLarge };

    explicit TessalSkillContextError(Kind kind = Kind::tooLarge);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
