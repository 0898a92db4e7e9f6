/*
 * Checks an address by its text first and by its resolved addresses second. validated() parses the
 * URL, tests scheme, credentials, port and host name, and gives back the address without its
 * fragment; validatePublicHTTPS() then passes the host on to the resolver check. Every refusal
 * made here is the same unsafeURL error.
 */
#include "TessalCore/Web/TessalWebURLPolicy.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"
#include "TessalCore/Web/TessalWebError.h"

namespace tessal::TessalWebURLPolicy {
namespace {

[[noreturn]] void refuse() { throw TessalWebError(TessalWebError::Kind::unsafeURL); }

std::string asciiLowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isReservedLastLabel(std::string_view label) {
    for (std::string_view reserved : {"localhost", "local", "internal", "lan", "home", "onion", "invalid"}) {
        if (label == reserved) return true;
    }
    return false;
}

// Expects a lower-cased host: the label loop admits only a-z, 0-9 and the hyphen, so an upper-case
// letter would be refused.
void checkHost(const std::string& host) {
    if (host.size() > 253 || host.empty() || host.back() == '.') refuse();
    // A name needs a dot, which rules out single-label hosts; a colon marks an IPv6 literal.
    if (host.find('.') == std::string::npos || host.find(':') != std::string::npos) refuse();
    if (host.find_first_not_of("0123456789.") == std::string::npos) refuse();
    if (host.rfind("0x", 0) == 0) refuse();
    std::vector<std::string> labels = text::split(host, ".");
    for (const std::string& label : labels) {
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') refuse();
        for (char c : label) {
            bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
            if (!allowed) refuse();
        }
    }
    const std::string& last = labels.back();
    // A numeric last label, as in a.1, is refused even when the labels before it contain letters.
    if (last.find_first_not_of("0123456789") == std::string::npos) refuse();
    if (isReservedLastLabel(last)) refuse();
}

}  // namespace

std::string validated(std::string_view url) {
    auto components = URLComponents::parse(url);
    if (!components || !components->scheme) refuse();
    if (asciiLowercased(*components->scheme) != "https") refuse();
    if (components->user || components->password) refuse();
    if (components->port && *components->port != 443) refuse();
    if (!components->host) refuse();
    checkHost(asciiLowercased(*components->host));
    components->percentEncodedFragment.reset();
    return components->string();
}

std::string validatePublicHTTPS(std::string_view url, const TessalWebHostResolution& resolution) {
    std::string result = validated(url);
    // Runs after the text checks, so an address they refuse causes no name lookup.
    TessalWebHostValidator::validate(host(result), resolution);
    return result;
}

std::string host(std::string_view validatedURL) {
    auto components = URLComponents::parse(validatedURL);
    if (!components || !components->host) refuse();
    return asciiLowercased(*components->host);
}

}  // namespace tessal::TessalWebURLPolicy
