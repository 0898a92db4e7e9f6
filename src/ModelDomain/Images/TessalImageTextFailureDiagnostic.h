#pragma once

#include <string>
#include <utility>

namespace tessal {

// Domain and code of one error in the cause chain of a recognition failure.
struct TessalImageTextFailureDiagnostic {
    std::string domain;
    long long code = 0;

    TessalImageTextFailureDiagnostic() = default;
    TessalImageTextFailureDiagnostic(std::string domain, long long code) : domain(std::move(domain)), code(code) {}

    bool operator==(const TessalImageTextFailureDiagnostic&) const = default;
};

}  // namespace tessal
