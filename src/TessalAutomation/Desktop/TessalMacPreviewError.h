#pragma once

// Why a window preview could not be taken; callers supply the words.

#include "Platform/Error.h"

namespace tessal {

class TessalMacPreviewError : public Error {
public:
    enum class Kind { permissionRequired, applicationUnavailable, windowUnavailable, encodingFailed };

    explicit TessalMacPreviewError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    bool operator==(const TessalMacPreviewError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
