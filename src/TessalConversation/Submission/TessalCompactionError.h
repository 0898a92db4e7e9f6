#pragma once

// Why a /compact request could not be carried out, in the user's words.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalCompactionError : public Error {
public:
    enum class Kind { noHistory, alreadyCompact, inputTooLarge, invalidSummary, attachments, saveFailed, contextFull };

    explicit TessalCompactionError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    // The localized description of the case.
    std::string message() const override;
    std::string errorDescription() const { return message(); }

    bool operator==(const TessalCompactionError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
