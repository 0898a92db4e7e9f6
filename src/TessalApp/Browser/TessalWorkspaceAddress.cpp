#include "TessalApp/Browser/TessalWorkspaceAddress.h"

#include <regex>

#include "Platform/Text.h"
#include "Platform/URLComponents.h"

namespace tessal::TessalWorkspaceAddress {
namespace {

// Z categories and the line breaks U+000A to U+000D and U+0085.
bool isSpace(char32_t scalar) {
    if ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85) return true;
    return scalar == 0x20 || scalar == 0xA0 || scalar == 0x1680 || (scalar >= 0x2000 && scalar <= 0x200A) ||
           scalar == 0x2028 || scalar == 0x2029 || scalar == 0x202F || scalar == 0x205F || scalar == 0x3000;
}

bool containsSpace(std::string_view text) {
    for (char32_t scalar : text::scalars(text))
        if (isSpace(scalar)) return true;
    return false;
}

std::string trimmedSpace(std::string_view text) {
    auto scalars = text::scalars(text);
    std::size_t begin = 0, end = scalars.size();
    while (begin < end && isSpace(scalars[begin])) ++begin;
    while (end > begin && isSpace(scalars[end - 1])) --end;
    return text::fromScalars(
        {scalars.begin() + static_cast<std::ptrdiff_t>(begin), scalars.begin() + static_cast<std::ptrdiff_t>(end)});
}

std::vector<std::string_view> pieces(std::string_view host) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (true) {
        const auto dot = host.find('.', start);
        if (dot == std::string_view::npos) {
            result.push_back(host.substr(start));
            return result;
        }
        result.push_back(host.substr(start, dot - start));
        start = dot + 1;
    }
}

bool isLabelCharacter(char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '-';
}

// RFC 3986 unreserved characters stay; everything else is escaped in the "q" value.
std::string queryValue(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char character : text) {
        if (std::isalnum(character) || character == '-' || character == '.' || character == '_' || character == '~') {
            result += static_cast<char>(character);
        } else {
            result += '%';
            result += hex[character >> 4];
            result += hex[character & 0xF];
        }
    }
    return result;
}

}  // namespace

bool isIPv4Host(std::string_view host) {
    const auto parts = pieces(host);
    if (parts.size() != 4) return false;
    for (auto part : parts) {
        if (part.empty() || part.size() > 10) return false;
        long value = 0;
        for (char digit : part) {
            if (digit < '0' || digit > '9') return false;
            value = value * 10 + (digit - '0');
        }
        if (value > 255) return false;
    }
    return true;
}

bool isLoopbackHost(std::string_view host) {
    std::string lower = text::lowercased(host);
    std::string_view stripped = lower;
    while (!stripped.empty() && (stripped.front() == '[' || stripped.front() == ']')) stripped.remove_prefix(1);
    while (!stripped.empty() && (stripped.back() == '[' || stripped.back() == ']')) stripped.remove_suffix(1);
    if (stripped == "localhost" || text::endsWith(stripped, ".localhost") || stripped == "::1") return true;
    return text::startsWith(stripped, "127.") && isIPv4Host(stripped);
}

bool isAddressHost(std::string_view host) {
    if (isLoopbackHost(host) || isIPv4Host(host)) return true;
    const auto labels = pieces(host);
    if (labels.size() < 2) return false;
    for (auto label : labels) {
        if (label.empty() || label.size() > 63) return false;
        if (label.front() == '-' || label.back() == '-') return false;
        for (char character : label)
            if (!isLabelCharacter(character)) return false;
    }
    return true;
}

bool isAllowedWebsite(std::string_view url) {
    const auto components = URLComponents::parse(url);
    if (!components || !components->scheme) return false;
    const std::string scheme = text::lowercased(*components->scheme);
    if (scheme != "http" && scheme != "https") return false;
    if (!components->host || components->host->empty()) return false;
    if (components->user || components->password) return false;
    if (components->port && (*components->port < 1 || *components->port > 65535)) return false;
    if (containsSpace(*components->host) || text::containsControlCharacters(*components->host)) return false;
    return !text::containsControlCharacters(url);
}

TessalWorkspaceAddressResolution resolve(std::string_view input) {
    const std::string trimmed = trimmedSpace(input);
    if (trimmed.empty() || text::containsControlCharacters(trimmed)) return TessalWorkspaceAddressResolution::invalid();
    if (trimmed.find("://") != std::string::npos) {
        if (!isAllowedWebsite(trimmed)) return TessalWorkspaceAddressResolution::invalid();
        return {TessalWorkspaceWebsiteLocation{trimmed}};
    }
    if (!containsSpace(trimmed)) {
        auto components = URLComponents::parse("https://" + trimmed);
        if (components && components->host && isAddressHost(*components->host)) {
            if (components->user || components->password) return TessalWorkspaceAddressResolution::invalid();
            if (isLoopbackHost(*components->host)) components->scheme = "http";
            const std::string url = components->string();
            if (!isAllowedWebsite(url)) return TessalWorkspaceAddressResolution::invalid();
            return {TessalWorkspaceWebsiteLocation{url}};
        }
    }
    static const std::regex schemeLike("^[A-Za-z][A-Za-z0-9+.-]*:");
    if (std::regex_search(trimmed, schemeLike)) return TessalWorkspaceAddressResolution::invalid();
    return {TessalWorkspaceWebsiteLocation{"https://" + std::string(searchHost) + "/?q=" + queryValue(trimmed)}};
}

}  // namespace tessal::TessalWorkspaceAddress
