#pragma once

// Strict RFC 3986 parsing of a URL into its parts, keeping each part exactly as
// written (no dot-segment removal, no slash folding, no case changes). Only ASCII is
// accepted; a character not allowed in its part, or a malformed percent escape, makes
// the text unparseable. Hosts are registered names of letters, digits, "-", ".", "_",
// "~", IPv4 addresses, or bracketed IPv6 addresses ("[::1]", without zone).
// For file paths written as URLs use FileURL.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

struct URLComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> user;      // present when the authority holds "@"
    std::optional<std::string> password;  // present when the user information holds ":"
    std::optional<std::string> host;      // present when there is an authority; IPv6 with brackets
    std::optional<std::int64_t> port;     // digits as written, not range-checked
    std::string percentEncodedPath;
    std::optional<std::string> percentEncodedQuery;     // "?" present, even if empty
    std::optional<std::string> percentEncodedFragment;  // "#" present, even if empty

    // nullopt when the text is not a URL reference by the rules above.
    static std::optional<URLComponents> parse(std::string_view text);

    // The path with percent escapes decoded (bytes, not checked as UTF-8); nullopt
    // when an escape is malformed.
    std::optional<std::string> path() const;

    // Reassembles the parts ("scheme://user:password@host:port/path?query#fragment").
    std::string string() const;

    bool operator==(const URLComponents&) const = default;

    // RFC 3986 section 5.2: `reference` resolved against this base (which should carry a
    // scheme), with dot segments removed from the merged path. The fragment comes from
    // the reference.
    URLComponents resolving(const URLComponents& reference) const;
};

// Parses `reference` and resolves it against `base`; nullopt when either does not parse
// or the base has no scheme.
std::optional<URLComponents> resolvedReference(std::string_view reference, std::string_view base);

// RFC 3986 section 5.2.4: removes "." and ".." segments from a path.
std::string removingDotSegments(std::string_view path);

// Decodes "%XX" escapes; nullopt on a malformed escape.
std::optional<std::string> percentDecoded(std::string_view text);

}  // namespace tessal
