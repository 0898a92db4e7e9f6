#pragma once

// Why a project's guidance file (AGENTS.md or AGENTS.override.md) could not be read.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalProjectGuidanceError : public Error {
public:
    enum class Kind { invalidRoot, unreadableFile, unsafeFile, oversizedFile, invalidEncoding };

    explicit TessalProjectGuidanceError(Kind kind) : kind_(kind) {}

    Kind kind() const { return kind_; }
    std::string message() const override;

    bool operator==(const TessalProjectGuidanceError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
