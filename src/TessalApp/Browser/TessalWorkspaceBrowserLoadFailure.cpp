/*
 * Turns an error text from the web engine into a sentence for the user. message() first separates
 * engine error names from other text, strips the prefix and then tests the rest against two lists
 * of exact names, the certificate and TLS families, and one blocked case. The first match decides,
 * and a general sentence catches the remainder.
 */
#include "TessalApp/Browser/TessalWorkspaceBrowserLoadFailure.h"

#include <array>

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::browser_load_failure {
namespace {

// Taken off before the lists are searched, so their entries must be written without it.
constexpr std::string_view kPrefix = "net::ERR_";

// Names after "ERR_" whose page never came: the name, the network or the way there failed.
constexpr std::array kUnreachable = {
    std::string_view("NAME_NOT_RESOLVED"),       std::string_view("NAME_RESOLUTION_FAILED"),
    std::string_view("INTERNET_DISCONNECTED"),   std::string_view("ADDRESS_UNREACHABLE"),
    std::string_view("ADDRESS_INVALID"),         std::string_view("CONNECTION_REFUSED"),
    std::string_view("CONNECTION_FAILED"),       std::string_view("CONNECTION_RESET"),
    std::string_view("CONNECTION_CLOSED"),       std::string_view("CONNECTION_ABORTED"),
    std::string_view("NETWORK_CHANGED"),         std::string_view("NETWORK_ACCESS_DENIED"),
    std::string_view("PROXY_CONNECTION_FAILED"), std::string_view("TUNNEL_CONNECTION_FAILED"),
    std::string_view("SOCKS_CONNECTION_FAILED"), std::string_view("SOCKS_CONNECTION_HOST_UNREACHABLE"),
    std::string_view("ICANN_NAME_COLLISION"),    std::string_view("DNS_TIMED_OUT"),
    std::string_view("DNS_MALFORMED_RESPONSE"),  std::string_view("DNS_SERVER_FAILED"),
};

// Names of a site that was reached and then went quiet or broke off.
constexpr std::array kStoppedResponding = {
    std::string_view("TIMED_OUT"),
    std::string_view("CONNECTION_TIMED_OUT"),
    std::string_view("EMPTY_RESPONSE"),
    std::string_view("INCOMPLETE_CHUNKED_ENCODING"),
    std::string_view("CONTENT_LENGTH_MISMATCH"),
};

// Compares whole names, so "TIMED_OUT" does not match "CONNECTION_TIMED_OUT" and both need their
// own entry. `Count` is deduced, which lets one function serve lists of different lengths.
template <std::size_t Count>
bool among(const std::array<std::string_view, Count>& names, std::string_view name) {
    for (const auto candidate : names)
        if (candidate == name) return true;
    return false;
}

}  // namespace

std::string message(std::string_view engineError) {
    if (!engineError.starts_with(kPrefix))
        return TessalAppText::bundle().format("browserNavigationFailed", "Could not load this website: %@",
                                              {std::string(engineError)});
    // For example, "net::ERR_CONNECTION_RESET" leaves "CONNECTION_RESET", which is in the first
    // list and gives the unreachable sentence.
    const std::string_view name = engineError.substr(kPrefix.size());
    if (among(kUnreachable, name))
        return TessalAppText::string(
            "browserUnreachable",
            "The website could not be reached. Check your internet connection or try again later.");
    if (among(kStoppedResponding, name))
        return TessalAppText::string("browserProcessTerminated",
                                     "The website stopped responding. Reload to try again.");
    // These errors are matched by prefix, so "CERT_DATE_INVALID" and "SSL_PROTOCOL_ERROR" need no
    // list. The client certificate error starts with "BAD_" and has to be named in full.
    if (name.starts_with("CERT_") || name.starts_with("SSL_") || name == "BAD_SSL_CLIENT_AUTH_CERT")
        return TessalAppText::string("browserCertificateInvalid",
                                     "A secure connection to this website could not be made. Its security certificate "
                                     "is not valid or not trusted.");
    // The tabs' request check refuses only addresses on this computer or its network.
    if (name == "BLOCKED_BY_CLIENT")
        return TessalAppText::string("browserLocalAddressBlocked",
                                     "This page cannot open addresses on this computer or its local network.");
    // An engine name that no test above knows, such as "TOO_MANY_REDIRECTS", ends here, and the
    // name itself is left out of the sentence.
    return TessalAppText::string("browserLoadFailed", "Could not load this website. Reload to try again.");
}

}  // namespace tessal::browser_load_failure
