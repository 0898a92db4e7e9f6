#pragma once

// Why a skill package could not be installed; each case has one sentence for the user.

#include "Platform/Error.h"

namespace tessal {

class TessalSkillInstallError : public Error {
public:
    enum class Kind { invalidIdentifier, invalidPackage, unsafePath, packageTooLarge, destinationConflict };

    explicit TessalSkillInstallError(Kind kind);
    Kind kind() const { return kind_; }

    bool operator==(const TessalSkillInstallError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
