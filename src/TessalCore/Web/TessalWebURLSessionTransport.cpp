/*
 * Performs a checked GET and collects the response through two callbacks. fetch() validates the
 * address, resolves and checks its host, and pins the request to those addresses; onHead then
 * judges status, media type and declared length, and onData gathers the body under the size limit.
 * Either callback rejects by throwing, and the handlers at the end let cancellation and
 * TessalWebError through while turning anything else into unavailable.
 */
#include "TessalCore/Web/TessalWebURLSessionTransport.h"

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Web/TessalWebError.h"
#include "TessalCore/Web/TessalWebURLPolicy.h"

namespace tessal {
namespace {

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// "Text/HTML; charset=x" -> "text/html"; empty without a Content-Type.
std::string mediaTypeOf(const HttpResponseHead& head) {
    auto value = head.header("Content-Type");
    if (!value) return {};
    std::string_view type = *value;
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
    return asciiLowercased(type);
}

std::optional<unsigned long long> declaredLength(const HttpResponseHead& head) {
    auto value = head.header("Content-Length");
    // Nineteen digits always fit in 64 bits, so the sum below cannot wrap. A missing, longer or
    // non-numeric value counts as undeclared, and the limit in onData still applies.
    if (!value || value->empty() || value->size() > 19) return std::nullopt;
    unsigned long long length = 0;
    for (char c : *value) {
        if (c < '0' || c > '9') return std::nullopt;
        length = length * 10 + static_cast<unsigned>(c - '0');
    }
    return length;
}

[[noreturn]] void failTransport(TessalWebError::Kind kind) { throw TessalWebError(kind); }

}  // namespace

TessalWebURLSessionTransport::TessalWebURLSessionTransport(std::vector<std::string> acceptedMediaTypes,
                                                           std::chrono::milliseconds requestTimeout,
                                                           std::chrono::milliseconds resourceTimeout,
                                                           Environment environment)
    : acceptedMediaTypes_(std::move(acceptedMediaTypes)),
      requestTimeout_(requestTimeout),
      resolution_(std::move(environment.resolution)) {
    HttpSessionConfiguration configuration;
    configuration.requestTimeout = requestTimeout;
    configuration.resourceTimeout = resourceTimeout;
    configuration.useSystemProxy = false;  // a proxy would resolve the name itself
    configuration.caBundlePath = std::move(environment.caBundlePath);
    client_ = std::make_shared<HttpClient>(std::move(configuration));
}

TessalWebResponse TessalWebURLSessionTransport::fetch(std::string_view url) const {
    // Both checks stand outside the try below, so their errors reach the caller as thrown, and
    // nothing is resolved for an address the policy refuses.
    std::string validated = TessalWebURLPolicy::validated(url);
    std::vector<std::string> addresses =
        TessalWebHostValidator::validate(TessalWebURLPolicy::host(validated), resolution_);

    HttpRequest request;
    request.method = "GET";
    request.url = validated;
    request.timeout = requestTimeout_;
    // Pinning ties the connection to the addresses just checked; a second lookup could give
    // different ones.
    request.pinnedAddresses = std::move(addresses);
    request.httpsOnly = true;
    request.decodesContentEncoding = true;
    std::string accept;
    // Joins the types with commas, for example text/html,text/plain.
    for (const std::string& type : acceptedMediaTypes_) accept += (accept.empty() ? "" : ",") + type;
    request.headers = {{"Accept", accept}, {"User-Agent", "Tessal/1.0 (web research)"}};

    TessalWebResponse response;
    response.url = validated;
    try {
        task::checkCancellation();
        auto onHead = [&](const HttpResponseHead& head) {
            if (head.status < 200 || head.status > 299) {
                // A bot challenge is the site's answer, not a failure to reach it.
                const auto mitigated = head.header("cf-mitigated");
                // The value is trimmed and lower-cased before comparing, so " Challenge " matches
                // too. Other statuses outside 200 to 299 are reported as unavailable.
                if (mitigated && text::lowercased(text::trimmed(*mitigated)) == "challenge")
                    failTransport(TessalWebError::Kind::verificationRequired);
                failTransport(TessalWebError::Kind::unavailable);
            }
            response.mediaType = mediaTypeOf(head);
            bool accepted = false;
            // The comparison is exact against the lower-cased type, so accepted types must be
            // given in lower case and without parameters.
            for (const std::string& type : acceptedMediaTypes_) accepted = accepted || type == response.mediaType;
            if (!accepted) failTransport(TessalWebError::Kind::unsupportedContent);
            // Lets an oversized body fail before it is read; a declared length within the limit is
            // not relied on, since onData counts the bytes received.
            auto length = declaredLength(head);
            if (length && *length > maximumBodyBytes) failTransport(TessalWebError::Kind::responseTooLarge);
        };
        auto onData = [&](std::string_view chunk) {
            // The body never exceeds the limit, so the subtraction cannot wrap. With 1,048,000
            // bytes held, a chunk of 576 still fits and one of 577 fails.
            if (chunk.size() > maximumBodyBytes - response.body.size())
                failTransport(TessalWebError::Kind::responseTooLarge);
            response.body.append(chunk);
            return true;
        };
        client_->stream(request, onHead, onData);
        task::checkCancellation();
    } catch (const CancellationError&) {
        throw;
    } catch (const TessalWebError&) {
        // If the task was cancelled in the meantime, the caller gets the cancellation and not the
        // failure it may have caused.
        task::checkCancellation();
        throw;
    } catch (...) {
        task::checkCancellation();
        failTransport(TessalWebError::Kind::unavailable);
    }
    return response;
}

}  // namespace tessal
