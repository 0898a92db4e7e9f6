/*
 * Maps each failure kind to its fixed sentence, which the constructor hands to the base class
 * while the kind is kept for comparison.
 */
#include "TessalCore/Credentials/TessalLocalAuthError.h"

namespace tessal {

// description() is static and works from the parameter, so it can run before kind_ is initialized.
TessalLocalAuthError::TessalLocalAuthError(Kind kind) : Error(description(kind)), kind_(kind) {}

std::string TessalLocalAuthError::description(Kind kind) {
    switch (kind) {
        case Kind::invalidConfiguration:
            return "The local credential service configuration is unavailable or unsafe.";
        case Kind::credentialsUnavailable:
            return "The local credential service could not access its device credentials.";
        case Kind::encryptionKeyMissing:
            return "The encryption key for the existing credential backup is missing.";
        case Kind::unauthorized:
            return "The local credential service rejected this device.";
        case Kind::invalidResponse:
            return "The local credential service returned an invalid response.";
        case Kind::unavailable:
            return "The local credential service is unavailable.";
        case Kind::conflict:
            return "The credential backup changed. Retry synchronization.";
        case Kind::integrityFailed:
            return "The encrypted credential backup could not be verified.";
    }
    // Reached only by a value outside the enumeration; without a default case, a compiler can warn
    // about a kind that has no sentence.
    return {};
}

}  // namespace tessal
