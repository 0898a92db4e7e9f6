/*
 * Converts between file paths and file URLs: encoding works byte by byte, and decoding relies on
 * URLComponents once the scheme has been checked.
 */
#include "Platform/FileURL.h"

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal::file_url {
namespace {

bool isPlain(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string percentEncodedPath(std::string_view path) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (char ch : path) {
        // Without the unsigned type, a byte from 0x80 up could be negative and the shift below
        // would index outside kHex.
        auto c = static_cast<unsigned char>(ch);
        if (isPlain(c)) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The high four bits come first: a space is 0x20, giving digits 2 and 0, so "a b"
            // becomes "a%20b".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::string fromPath(const std::filesystem::path& path) { return "file://" + percentEncodedPath(path.string()); }

bool isFileURL(std::string_view text) {
    auto url = URLComponents::parse(text);
    return url && url->scheme && text::lowercased(*url->scheme) == "file";
}

std::optional<std::filesystem::path> toPath(std::string_view text) {
    auto url = URLComponents::parse(text);
    if (!url || !url->scheme || text::lowercased(*url->scheme) != "file") return std::nullopt;
    auto path = url->path();
    if (!path) return std::nullopt;
    return std::filesystem::path(*path);
}

}  // namespace tessal::file_url
