/*
 * Asks a provider for the balance behind an API key and turns the answer into a snapshot.
 * fetchBalance lets the policy choose between two URLs and checks the key, download reads a
 * bounded body and maps the status to an error kind, and snapshot validates and converts the JSON.
 * Cancellation is checked between these steps and while the body arrives, and it takes precedence
 * over other failures of the transfer. The clock passed to the constructor supplies both the
 * snapshot's time and the base for retry deadlines.
 */
#include "TessalModelData/Balances/TessalConnectionBalanceClient.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "ModelDomain/Connections/TessalConnectionBalanceError.h"
#include "Platform/JsonCoding.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalModelData/Balances/TessalConnectionBalanceDecimal.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Balances/TessalConnectionBalanceRetryAdvice.h"
#include "TessalModelData/Balances/TessalDeepSeekBalanceResponse.h"
#include "TessalModelData/Balances/TessalOpenRouterKeyBalanceResponse.h"

namespace tessal {

namespace {

using Kind = TessalConnectionBalanceError::Kind;

[[noreturn]] void fail(Kind kind) { throw TessalConnectionBalanceError(kind); }

// Replaces the caller's request and resource timeouts, but only ever lowers the connect timeout: a
// shorter one is kept, a longer one is cut to the request timeout.
HttpSessionConfiguration adjusted(HttpSessionConfiguration configuration) {
    configuration.requestTimeout = TessalConnectionBalanceClient::requestTimeout;
    configuration.resourceTimeout = TessalConnectionBalanceClient::resourceTimeout;
    configuration.connectTimeout = std::min<std::chrono::milliseconds>(configuration.connectTimeout,
                                                                       TessalConnectionBalanceClient::requestTimeout);
    return configuration;
}

// The key to send: trimmed, printable ASCII without spaces. Throws missingKey otherwise.
std::string checkedKey(const std::string& apiKey) {
    std::string trimmed = text::trimmed(apiKey);
    // Length, UTF-8 and control characters are checked on the key as given, so surrounding blanks
    // count toward maximumKeyBytes even though they are not sent.
    if (trimmed.empty() || apiKey.size() > TessalConnectionBalanceClient::maximumKeyBytes ||
        !text::isValidUtf8(apiKey) || text::containsControlCharacters(apiKey)) {
        fail(Kind::missingKey);
    }
    for (char c : trimmed) {
        // Bytes of non-ASCII characters fail here whether char is signed or not: they are either
        // negative and below '!', or above '~'.
        if (c < '!' || c > '~') {
            fail(Kind::missingKey);
        }
    }
    return trimmed;
}

// A Content-Length above the limit (or too long to read) means the answer is too large.
bool announcesMoreThan(const HttpResponseHead& head, std::size_t limit) {
    auto length = head.header("Content-Length");
    if (!length) {
        return false;
    }
    std::string_view digits = *length;
    while (!digits.empty() && (digits.front() == ' ' || digits.front() == '\t')) {
        digits.remove_prefix(1);
    }
    while (!digits.empty() && (digits.back() == ' ' || digits.back() == '\t')) {
        digits.remove_suffix(1);
    }
    // An unreadable length announces nothing and is no error; the count kept while the body
    // arrives still enforces the limit.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // Drops leading zeros so that they do not count as digits: "0005" becomes "5". For "000" the
    // search finds nothing, min picks the whole length, and the empty rest is read as "0" below.
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    // Eighteen digits fit into 64 bits, so stoull cannot overflow. A longer number is at least
    // 10^18 and is taken as too large without being converted.
    if (digits.size() > 18) {
        return true;
    }
    return std::stoull(std::string(digits.empty() ? "0" : digits)) > limit;
}

void checkCancellation() { task::checkCancellation(); }

}  // namespace

TessalConnectionBalanceClient::TessalConnectionBalanceClient()
    : TessalConnectionBalanceClient(HttpSessionConfiguration{}, [] { return Date::now(); }) {}

TessalConnectionBalanceClient::TessalConnectionBalanceClient(HttpSessionConfiguration configuration,
                                                             std::function<Date()> now)
    : http_(std::make_unique<HttpClient>(adjusted(std::move(configuration)))), now_(std::move(now)) {}

// Members are destroyed after this body runs, so http_ still exists when its requests are
// cancelled.
TessalConnectionBalanceClient::~TessalConnectionBalanceClient() { http_->cancelAll(); }

TessalConnectionBalanceSnapshot TessalConnectionBalanceClient::fetchBalance(const ModelConnectionProfile& connection,
                                                                            const std::string& apiKey) {
    checkCancellation();
    // Support is settled before the key is looked at, so an unsupported connection reports that
    // even when its key is missing.
    TessalConnectionBalanceSupport offered = TessalConnectionBalancePolicy::support(connection);
    std::string_view url;
    if (offered == TessalConnectionBalanceSupport::deepSeek) {
        url = deepSeekBalanceURL;
    } else if (offered == TessalConnectionBalanceSupport::openRouter) {
        url = openRouterKeyURL;
    } else {
        fail(Kind::unsupported);
    }
    std::string key = checkedKey(apiKey);

    HttpRequest request;
    request.method = "GET";
    request.url = std::string(url);
    request.headers = {{"Authorization", "Bearer " + key}, {"Accept", "application/json"}};

    std::string body = download(request);
    checkCancellation();
    // The clock is read after the download, so checkedAt tells when the answer was complete and
    // not when it was requested.
    TessalConnectionBalanceSnapshot result = snapshot(body, offered, now_());
    checkCancellation();
    return result;
}

// The callbacks only record what happened and stop the transfer by returning false; the error is
// chosen after the stream has ended. That way a refused body, a cancellation and a bad status are
// told apart in one place.
std::string TessalConnectionBalanceClient::download(const HttpRequest& request) {
    std::optional<HttpResponseHead> head;
    std::string body;
    bool tooLarge = false;
    bool cancelled = false;
    try {
        HttpResponseHead finalHead = http_->stream(
            request,
            [&](const HttpResponseHead& received) {
                // Stored at once because the body callback needs the status and the announced
                // length before stream returns.
                head = received;
                if (task::isCancelled()) {
                    cancelled = true;
                }
            },
            [&](std::string_view chunk) {
                if (cancelled || task::isCancelled()) {
                    cancelled = true;
                    return false;
                }
                // Only a 200 answer's body is read; any other status is decided by its head.
                if (!head || head->status != 200) {
                    return false;
                }
                // The body never exceeds the limit, so the subtraction cannot wrap around. With a
                // limit of 100 and 90 bytes held, a chunk of 10 is taken and one of 11 is refused
                // whole.
                if (announcesMoreThan(*head, maximumBodyBytes) || chunk.size() > maximumBodyBytes - body.size()) {
                    tooLarge = true;
                    return false;
                }
                body.append(chunk);
                return true;
            });
        head = std::move(finalHead);
    } catch (...) {
        // Asked first because a cancelled task can also surface as a transport error, which would
        // otherwise be reported as a failed connection.
        if (task::isCancelled()) {
            throw CancellationError();
        }
        // Throws the current exception again to sort it by type. Errors that already have their
        // final form pass through; the rest become connectionFailed, except an HTTP cancellation,
        // which becomes a CancellationError.
        try {
            throw;
        } catch (const CancellationError&) {
            throw;
        } catch (const HttpError& error) {
            if (error.kind() == HttpError::Kind::cancelled) {
                throw CancellationError();
            }
            fail(Kind::connectionFailed);
        } catch (const TessalConnectionBalanceError&) {
            throw;
        } catch (const TessalConnectionBalanceRetryFailure&) {
            throw;
        } catch (...) {
            fail(Kind::connectionFailed);
        }
    }
    if (cancelled || task::isCancelled()) {
        throw CancellationError();
    }
    // head is set here: a normal return assigns it, and every path through the handler above
    // throws.
    switch (head->status) {
        case 200:
            // The length is checked again because an answer that delivers no chunk never reaches
            // the test in the body callback.
            if (tooLarge || announcesMoreThan(*head, maximumBodyBytes)) {
                fail(Kind::invalidResponse);
            }
            return body;
        case 401:
        case 403:
            fail(Kind::authenticationFailed);
        case 429: {
            auto retryAfter = head->header("Retry-After");
            // The view points into retryAfter, which must stay alive until the deadline has been
            // worked out.
            std::optional<std::string_view> value;
            if (retryAfter) {
                value = *retryAfter;
            }
            // With a usable deadline the caller learns when to try again; otherwise the plain
            // rateLimited error is thrown.
            if (auto deadline = TessalConnectionBalanceRetryAdvice::deadline(value, now_())) {
                throw TessalConnectionBalanceRetryFailure(Kind::rateLimited, *deadline);
            }
            fail(Kind::rateLimited);
        }
        // Takes in every other status, including successes such as 204, since only a 200 carries a
        // balance.
        default:
            fail(Kind::temporarilyUnavailable);
    }
}

TessalConnectionBalanceSnapshot TessalConnectionBalanceClient::snapshot(std::string_view body,
                                                                        TessalConnectionBalanceSupport support,
                                                                        Date checkedAt) {
    try {
        // Works on the raw text and so has to come before parsing; an exception from it ends as
        // invalidResponse like any other decoding failure.
        TessalConnectionBalanceJSONNumbers::validate(body);
        TessalConnectionBalanceSnapshot result;
        result.checkedAt = checkedAt;
        if (support == TessalConnectionBalanceSupport::deepSeek) {
            auto response = json::parse(body).get<TessalDeepSeekBalanceResponse>();
            if (response.balanceInfos.empty() || response.balanceInfos.size() > 2) {
                fail(Kind::invalidResponse);
            }
            std::set<std::string> currencies;
            for (const auto& info : response.balanceInfos) {
                // A second entry for the same currency would put two competing amounts into the
                // snapshot, so the whole answer is refused.
                if (!currencies.insert(info.currency).second) {
                    fail(Kind::invalidResponse);
                }
            }
            for (const auto& info : response.balanceInfos) {
                if (info.currency != "CNY" && info.currency != "USD") {
                    fail(Kind::invalidResponse);
                }
                // The granted and paid-in parts are only checked, not summed or compared.
                TessalConnectionBalanceDecimal::parse(info.grantedBalance);
                TessalConnectionBalanceDecimal::parse(info.toppedUpBalance);
                result.amounts.push_back({info.currency, TessalConnectionBalanceDecimal::parse(info.totalBalance)});
            }
            result.scope = TessalConnectionBalanceScope::account;
            return result;
        }
        auto response = json::decode<TessalOpenRouterKeyBalanceResponse>(json::parse(body), body);
        // A key without a limit is a valid answer with nothing to show, so it gets its own kind. A
        // remaining limit of zero is still a value and is reported.
        if (!response.data.limitRemaining) {
            fail(Kind::noKeyLimit);
        }
        result.amounts.push_back({"USD", *response.data.limitRemaining});
        result.scope = TessalConnectionBalanceScope::keyAllowance;
        return result;
    } catch (const TessalConnectionBalanceError&) {
        // Stands before the general handler so that noKeyLimit is not turned into invalidResponse.
        throw;
    } catch (const std::exception&) {
        fail(Kind::invalidResponse);
    }
}

}  // namespace tessal
