#pragma once

// What the workspace address bar's text means (a website, a web search or nothing),
// and the one test of which addresses the embedded browser may load, store or open.
// Pure functions, any thread. The agent's and the chats' web reading has a stricter
// rule of its own (TessalCore/Web/TessalWebURLPolicy.h).

#include <optional>
#include <string>
#include <string_view>

namespace tessal {

struct TessalWorkspaceWebsiteLocation {
    std::string url;

    bool operator==(const TessalWorkspaceWebsiteLocation&) const = default;
};

// A website (or a search address), or `invalid` when the text is neither.
struct TessalWorkspaceAddressResolution {
    std::optional<TessalWorkspaceWebsiteLocation> website;

    bool isInvalid() const { return !website; }
    static TessalWorkspaceAddressResolution invalid() { return {}; }
    bool operator==(const TessalWorkspaceAddressResolution&) const = default;
};

namespace TessalWorkspaceAddress {

// The search engine of the address bar; its query item is "q".
inline constexpr std::string_view searchHost = "duckduckgo.com";

TessalWorkspaceAddressResolution resolve(std::string_view input);
bool isAllowedWebsite(std::string_view url);
// The address as the address field shows it: the escapes of the path, query and fragment
// that stand for spaces and for visible letters of other scripts are decoded ("q=liman
// pilotları"); the scheme and host, ASCII punctuation ("%2F", "%26") and every character
// drawn like it ("∕" U+2215, "＠" U+FF20), a space at the end or beside another space, and
// every invisible, control, separator or lock-shaped character stay escaped, so the shown
// text can neither hide nor fake a part of the address.
std::string displayText(std::string_view url);

// The host tests behind resolve(), open for their tests.
bool isIPv4Host(std::string_view host);
bool isLoopbackHost(std::string_view host);
bool isAddressHost(std::string_view host);

}  // namespace TessalWorkspaceAddress
}  // namespace tessal
