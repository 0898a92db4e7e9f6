#pragma once

// An error with a domain and a numeric code, for adapters over C libraries whose callers
// show or record the cause chain. An error with its own kinds (a store's, a client's) is
// its own class derived from Error.h's `Error` instead.

#include <exception>
#include <string>
#include <utility>

#include "Platform/Error.h"

namespace tessal {

// An error that names where it comes from (a domain such as "tessal.image-codec") and
// a numeric code, and may carry the error that caused it. Adapters over C libraries
// report their failures this way so that callers can show or record the chain.
class CodedError : public Error {
public:
    CodedError(std::string domain, int code, std::string message, std::exception_ptr underlying = nullptr)
        : Error(std::move(message)), domain_(std::move(domain)), code_(code), underlying_(std::move(underlying)) {}

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    // The direct cause, or null.
    const std::exception_ptr& underlying() const { return underlying_; }

private:
    std::string domain_;
    int code_ = 0;
    std::exception_ptr underlying_;
};

}  // namespace tessal
