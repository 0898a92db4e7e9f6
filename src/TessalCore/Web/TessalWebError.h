#pragma once

// The one error of public web access: seven cases, each with one fixed English sentence.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalWebError : public Error {
public:
    enum class Kind {
        invalidQuery,
        unsafeURL,
        unavailable,
        unsupportedContent,
        responseTooLarge,
        noResults,
        // A bot challenge answered instead of the page (`cf-mitigated: challenge`).
        verificationRequired
    };

    explicit TessalWebError(Kind kind);

    Kind kind() const { return kind_; }
    // The case's sentence (fixed English, never translated).
    static std::string description(Kind kind);

    bool operator==(const TessalWebError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

}  // namespace tessal
