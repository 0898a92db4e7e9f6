#pragma once

// One public HTTPS website fixed to one exact host, and the one rule that puts any
// address of it into canonical form (every site-wide step compares in that form).

#include <optional>
#include <string>
#include <string_view>

namespace tessal {

class TessalWebsiteScope {
public:
    // Throws TessalWebError(unsafeURL) for an address the policy refuses or over 2,048 bytes.
    explicit TessalWebsiteScope(std::string_view seedURL);

    const std::string& seedURL() const { return seedURL_; }
    const std::string& rootURL() const { return rootURL_; }
    const std::string& host() const { return host_; }

    // The canonical form of an absolute address on this exact host; nullopt otherwise.
    std::optional<std::string> canonicalPageURL(std::string_view url) const;
    // The same for a reference (a link, a robots.txt value, a sitemap location) that may
    // be relative to `baseURL`; surrounding white space is ignored.
    std::optional<std::string> canonicalPageURL(std::string_view reference, std::string_view baseURL) const;

    // The canonicalisation rule: policy check, dot segments removed, scheme "https",
    // lower-case host, no port, "/" for an empty path; the query stays byte for byte.
    // Throws TessalWebError(unsafeURL).
    static std::string canonicalURL(std::string_view url);

private:
    std::string seedURL_;
    std::string rootURL_;
    std::string host_;
};

}  // namespace tessal
