#pragma once

#include <optional>
#include <string>

#include "Platform/Date.h"
#include "Platform/Error.h"

namespace tessal {

// Why a balance request failed. message() is the looked-up sentence.
class TessalConnectionBalanceError : public Error {
public:
    enum class Kind {
        unsupported,
        missingKey,
        authenticationFailed,
        rateLimited,
        temporarilyUnavailable,
        noKeyLimit,
        invalidResponse,
        connectionFailed,
    };

    explicit TessalConnectionBalanceError(Kind kind) : kind_(kind) {}
    Kind kind() const { return kind_; }
    std::string message() const override;

    // The sentence of a case in the current interface language.
    static std::string description(Kind kind);

    bool operator==(const TessalConnectionBalanceError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

// A balance failure for which the provider named the earliest time of the next try.
class TessalConnectionBalanceRetryFailure : public Error {
public:
    TessalConnectionBalanceRetryFailure(TessalConnectionBalanceError::Kind error, std::optional<Date> retryAfter)
        : error_(error), retryAfter_(retryAfter) {}

    TessalConnectionBalanceError::Kind error() const { return error_; }
    const std::optional<Date>& retryAfter() const { return retryAfter_; }
    // The sentence of `error`.
    std::string message() const override;

    bool operator==(const TessalConnectionBalanceRetryFailure& other) const {
        return error_ == other.error_ && retryAfter_ == other.retryAfter_;
    }

private:
    TessalConnectionBalanceError::Kind error_;
    std::optional<Date> retryAfter_;
};

}  // namespace tessal
