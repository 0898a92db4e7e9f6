#pragma once

// Why a skill document could not be read for a model: refused or missing, not UTF-8
// text, or over the size limit. The cases carry no text; whoever shows them words them.

#include "Platform/Error.h"

namespace tessal {

class TessalSkillActivationError : public Error {
public:
    enum class Kind { unavailableDocument, invalidDocument, truncatedDocument };

    explicit TessalSkillActivationError(Kind kind);
    Kind kind() const { return kind_; }

    bool operator==(const TessalSkillActivationError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
