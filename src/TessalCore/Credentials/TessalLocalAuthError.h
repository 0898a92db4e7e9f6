#pragma once

// The eight failures of the local credential service client and the backup, each with
// one fixed English sentence.

#include <string>

#include "Platform/Error.h"

namespace tessal {

class TessalLocalAuthError : public Error {
public:
    enum class Kind {
        invalidConfiguration,
        credentialsUnavailable,
        encryptionKeyMissing,
        unauthorized,
        invalidResponse,
        unavailable,
        conflict,
        integrityFailed,
    };

    explicit TessalLocalAuthError(Kind kind);
    Kind kind() const { return kind_; }
    bool operator==(const TessalLocalAuthError& other) const { return kind_ == other.kind_; }

    static std::string description(Kind kind);

private:
    Kind kind_;
};

}  // namespace tessal
