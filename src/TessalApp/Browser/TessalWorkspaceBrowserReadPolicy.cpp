/*
 * Applies the page reader's rules without loading anything. One function reduces an address to a
 * host that may be read; the other turns the main frame's status and headers into an error, or
 * into null for a readable document. Neither keeps state, and the wording for a failed status
 * comes from a phrase table with fallbacks by range.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserReadPolicy.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Browser/TessalWorkspaceBrowserReadError.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal::TessalWorkspaceBrowserReadPolicy {
namespace {

std::string statusPhrase(int status) {
    switch (status) {
        case 400:
            return "bad request";
        case 401:
            return "unauthorized";
        case 402:
            return "payment required";
        case 403:
            return "forbidden";
        case 404:
            return "not found";
        case 405:
            return "method not allowed";
        case 408:
            return "request timed out";
        case 410:
            return "no longer exists";
        case 429:
            return "too many requests";
        case 451:
            return "unavailable for legal reasons";
        case 500:
            return "internal server error";
        case 501:
            return "unimplemented";
        case 502:
            return "bad gateway";
        case 503:
            return "service unavailable";
        case 504:
            return "gateway timed out";
        default:
            break;
    }
    // Codes without a phrase of their own fall back to their range: 418 gives "client error", 599
    // "server error" and 700 "unknown status".
    if (status >= 300 && status < 400) return "redirected";
    if (status >= 400 && status < 500) return "client error";
    if (status >= 500 && status < 600) return "server error";
    return "unknown status";
}

}  // namespace

std::optional<std::string> httpsHost(std::string_view url) {
    const auto components = URLComponents::parse(url);
    if (!components || !components->scheme || text::lowercased(*components->scheme) != "https") return std::nullopt;
    if (components->user || components->password) return std::nullopt;
    if (components->port && *components->port != 443) return std::nullopt;
    if (!components->host || components->host->empty()) return std::nullopt;
    return text::lowercased(*components->host);
}

std::exception_ptr refusal(const MainFrameResponse& response) {
    const std::string type = text::lowercased(response.mimeType);
    const bool readable = type == "text/html" || type == "application/xhtml+xml" || type == "text/plain";
    std::string disposition;
    if (response.contentDisposition) {
        disposition = text::lowercased(*response.contentDisposition);
        // Leading blanks are dropped so that the prefix test below also finds " Attachment;
        // filename=a.pdf"; a value of blanks only becomes empty.
        const auto first = disposition.find_first_not_of(" \t");
        disposition = first == std::string::npos ? std::string() : disposition.substr(first);
    }
    // Type and disposition come before the status, so a 404 that carries a PDF is reported as
    // unsupported content and not as a failed status.
    if (!readable || disposition.starts_with("attachment"))
        return std::make_exception_ptr(TessalWebError(TessalWebError::Kind::unsupportedContent));
    if (response.status >= 200 && response.status <= 299) return nullptr;
    // Tested before the general sentence, which would otherwise show a challenge as something like
    // "403 forbidden".
    if (response.cfMitigated && text::lowercased(*response.cfMitigated) == "challenge")
        return std::make_exception_ptr(TessalWorkspaceBrowserReadError(TessalAppText::string(
            "browserVerificationRequired", "This website requires human verification before it can be read.")));
    return std::make_exception_ptr(TessalWorkspaceBrowserReadError(
        TessalAppText::bundle().format("browserNavigationFailed", "Could not load this website: %@",
                                       {std::to_string(response.status) + " " + statusPhrase(response.status)})));
}

}  // namespace tessal::TessalWorkspaceBrowserReadPolicy
