/*
 * Splits outside text with URLComponents, lets it through when its parts fit the chat link's form,
 * and turns the path into a Uuid. isCanonicalIdentifier judges digits and hyphens before
 * Uuid::parse sees them, so the accepted form does not depend on what that parser tolerates. url
 * builds the link back, and prefix is cut from what url builds.
 */
#include "TessalApp/Conversations/TessalChatDeepLink.h"

#include <array>

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal {
namespace {

constexpr std::size_t kIdentifierLength = 36;

bool isHexDigit(char character) {
    return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'f') ||
           (character >= 'A' && character <= 'F');
}

// Exactly five groups of 8, 4, 4, 4 and 12 hexadecimal digits joined by hyphens.
bool isCanonicalIdentifier(std::string_view text) {
    // With the four hyphen places below, the exact length fixes the last group at 12 digits,
    // positions 24 to 35.
    if (text.size() != kIdentifierLength) return false;
    constexpr std::array<std::size_t, 4> hyphens{8, 13, 18, 23};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool hyphen = i == hyphens[0] || i == hyphens[1] || i == hyphens[2] || i == hyphens[3];
        if (hyphen ? text[i] != '-' : !isHexDigit(text[i])) return false;
    }
    return true;
}

}  // namespace

std::optional<TessalChatDeepLink> TessalChatDeepLink::parse(std::string_view text) {
    const auto components = URLComponents::parse(text);
    if (!components) return std::nullopt;
    if (!components->scheme || text::lowercased(*components->scheme) != "tessal") return std::nullopt;
    if (!components->host || text::lowercased(*components->host) != "chat") return std::nullopt;
    if (components->user || components->password || components->port || components->percentEncodedQuery ||
        components->percentEncodedFragment)
        return std::nullopt;
    const auto path = components->path();
    // The empty test also guards substr(1) below, which would throw on an empty path. The
    // identifier only views the characters of path, so path must outlive it.
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    const std::string_view identifier = std::string_view(*path).substr(1);
    if (!isCanonicalIdentifier(identifier)) return std::nullopt;
    const auto id = Uuid::parse(identifier);
    if (!id) return std::nullopt;
    return TessalChatDeepLink{*id};
}

std::string TessalChatDeepLink::url() const {
    URLComponents components;
    components.scheme = "tessal";
    components.host = "chat";
    components.percentEncodedPath = "/" + text::lowercased(conversationID.text());
    return components.string();
}

std::string TessalChatDeepLink::prefix() {
    // A default link serves as the sample: its last 36 characters go and the 14 of the prefix
    // stay. This needs the Uuid's text to be 36 characters long.
    const std::string built = TessalChatDeepLink{}.url();
    return built.substr(0, built.size() - kIdentifierLength);
}

}  // namespace tessal
