#pragma once

#include <exception>
#include <string>
#include <vector>

#include "ModelDomain/Images/TessalImageTextFailureDiagnostic.h"
#include "Platform/Error.h"

namespace tessal {

// The recogniser itself failed: the domain and code of its error and of the errors
// that caused it (direct cause first, at most three causes).
class TessalImageTextRecognitionFailure : public Error {
public:
    TessalImageTextRecognitionFailure(std::string domain, long long code,
                                      std::vector<TessalImageTextFailureDiagnostic> underlying = {});

    // Built from any error: a CodedError gives its domain, code and cause chain; any
    // other exception is named by its type with code 0 and ends the chain.
    explicit TessalImageTextRecognitionFailure(const std::exception& error);
    static TessalImageTextRecognitionFailure fromError(const std::exception_ptr& error);

    const std::string& domain() const { return domain_; }
    long long code() const { return code_; }
    const std::vector<TessalImageTextFailureDiagnostic>& underlying() const { return underlying_; }

    std::string message() const override;
    std::string errorDescription() const { return message(); }

    bool operator==(const TessalImageTextRecognitionFailure& other) const {
        return domain_ == other.domain_ && code_ == other.code_ && underlying_ == other.underlying_;
    }

private:
    std::string domain_;
    long long code_ = 0;
    std::vector<TessalImageTextFailureDiagnostic> underlying_;
};

}  // namespace tessal
