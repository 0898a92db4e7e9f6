/*
 * Maps each kind of balance failure to its localized sentence. Both error classes share the one
 * static lookup, so a failure reads the same with or without a retry time. The text is fetched on
 * each call and not stored.
 */
#include "ModelDomain/Connections/TessalConnectionBalanceError.h"

#include "TessalLocalization/TessalModelDomainText.h"

namespace tessal {

std::string TessalConnectionBalanceError::description(Kind kind) {
    switch (kind) {
        case Kind::unsupported:
            return TessalModelDomainText::balanceUnsupported();
        case Kind::missingKey:
            return TessalModelDomainText::balanceMissingKey();
        case Kind::authenticationFailed:
            return TessalModelDomainText::balanceAuthenticationFailed();
        case Kind::rateLimited:
            return TessalModelDomainText::balanceRateLimited();
        case Kind::temporarilyUnavailable:
            return TessalModelDomainText::balanceTemporarilyUnavailable();
        case Kind::noKeyLimit:
            return TessalModelDomainText::balanceNoKeyLimit();
        case Kind::invalidResponse:
            return TessalModelDomainText::balanceInvalidResponse();
        case Kind::connectionFailed:
            return TessalModelDomainText::balanceConnectionFailed();
    }
    // A value outside the enum reads as unsupported, so message() still returns a sentence.
    return TessalModelDomainText::balanceUnsupported();
}

std::string TessalConnectionBalanceError::message() const { return description(kind_); }

// The retry time is not part of the sentence; a caller that wants to show or obey it reads
// retryAfter().
std::string TessalConnectionBalanceRetryFailure::message() const {
    return TessalConnectionBalanceError::description(error_);
}

}  // namespace tessal
