#pragma once

// The transport every model client uses: one HTTP session per client with the
// provider settings, and the mapping of transport and decoding failures to
// ModelProviderError. Redirects are never followed by HttpClient: a 3xx completes the
// request as the response itself, so no request ever reaches a redirect's target.

#include <exception>
#include <memory>

#include "Platform/HttpClient.h"

namespace tessal {

inline constexpr std::chrono::seconds modelProviderRequestTimeout{60};
inline constexpr std::chrono::seconds modelProviderResourceTimeout{3600};

// A fresh configuration that keeps nothing between sessions (no cookies, cache or
// stored credentials).
HttpSessionConfiguration ephemeralSessionConfiguration();

// Applies the provider settings to `configuration` (no proxy from the environment,
// idle time-out 60 s, total time-out 3,600 s) and returns a new session.
std::shared_ptr<HttpClient> modelProviderSession(HttpSessionConfiguration configuration);

// What a failure of a request's loading phase is, read the same way by every client.
enum class ProviderFailureKind {
    cancelled,  // CancellationError, HttpError::cancelled, or any error once the current task is cancelled
    transport,  // any other HttpError: refused, timed out, cut, TLS...
    other,      // anything else
};
ProviderFailureKind providerFailureKind(std::exception_ptr error);

// A cancellation for a cancelled failure; ModelProviderError::connectionFailed for a
// transport failure; ModelProviderError::invalidResponse (malformed JSON) for a
// DecodingError or a JSON parse error; anything else unchanged.
std::exception_ptr normalizedProviderError(std::exception_ptr error);
// Throws normalizedProviderError(error).
[[noreturn]] void throwNormalizedProviderError(std::exception_ptr error);

}  // namespace tessal
