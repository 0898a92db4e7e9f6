#include "Platform/URLComponents.h"

#include <arpa/inet.h>

namespace tessal {
namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelimiter(char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

// Every character is allowed by `allowed` or starts a well-formed "%XX" escape.
template <typename Allowed>
bool isEncodedPart(std::string_view text, Allowed allowed) {
    for (std::size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        if (c == '%') {
            if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2])) return false;
            index += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isPathCharacter(char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/'; }
bool isQueryCharacter(char c) { return isPathCharacter(c) || c == '?'; }
bool isUserInfoCharacter(char c) { return isUnreserved(c) || isSubDelimiter(c) || c == ':'; }

bool isScheme(std::string_view text) {
    if (text.empty() || !isAlpha(text.front())) return false;
    for (char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

bool isHost(std::string_view host) {
    if (host.empty()) return true;  // an empty authority host is a parse, not a valid endpoint
    if (host.front() == '[') {
        if (host.size() < 3 || host.back() != ']') return false;
        std::string inner(host.substr(1, host.size() - 2));
        for (char c : inner) {
            if (!isHexDigit(c) && c != ':' && c != '.') return false;
        }
        unsigned char buffer[16];
        return inet_pton(AF_INET6, inner.c_str(), buffer) == 1;
    }
    for (char c : host) {
        if (!isUnreserved(c)) return false;
    }
    return true;
}

int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

}  // namespace

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            out.push_back(text[index]);
            continue;
        }
        if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2])) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(hexValue(text[index + 1]) * 16 + hexValue(text[index + 2])));
        index += 2;
    }
    return out;
}

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) return std::nullopt;
    }
    URLComponents url;
    std::string_view rest = text;

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!isEncodedPart(fragment, isQueryCharacter)) return std::nullopt;
        url.percentEncodedFragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!isEncodedPart(query, isQueryCharacter)) return std::nullopt;
        url.percentEncodedQuery = std::string(query);
        rest = rest.substr(0, question);
    }

    // A scheme ends at the first ":" that comes before any "/".
    if (auto colon = rest.find(':'); colon != std::string_view::npos) {
        std::string_view candidate = rest.substr(0, colon);
        if (candidate.find('/') == std::string_view::npos) {
            if (!isScheme(candidate)) return std::nullopt;
            url.scheme = std::string(candidate);
            rest = rest.substr(colon + 1);
        }
    }

    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        std::size_t end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);

        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            std::string_view userInfo = authority.substr(0, at);
            if (!isEncodedPart(userInfo, isUserInfoCharacter)) return std::nullopt;
            if (auto colon = userInfo.find(':'); colon != std::string_view::npos) {
                url.user = std::string(userInfo.substr(0, colon));
                url.password = std::string(userInfo.substr(colon + 1));
            } else {
                url.user = std::string(userInfo);
            }
            authority = authority.substr(at + 1);
        }

        std::string_view host = authority;
        std::size_t portStart = std::string_view::npos;
        if (!authority.empty() && authority.front() == '[') {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            if (close + 1 < authority.size()) {
                if (authority[close + 1] != ':') return std::nullopt;
                portStart = close + 2;
            }
        } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            portStart = colon + 1;
        }
        if (!isHost(host)) return std::nullopt;
        url.host = std::string(host);
        if (portStart != std::string_view::npos) {
            std::string_view digits = authority.substr(portStart);
            if (digits.empty() || digits.size() > 9) return std::nullopt;
            std::int64_t port = 0;
            for (char c : digits) {
                if (!isDigit(c)) return std::nullopt;
                port = port * 10 + (c - '0');
            }
            url.port = port;
        }
    } else if (!url.scheme && rest.find(':') != std::string_view::npos) {
        // A relative path whose first segment holds ":" would read as a scheme.
        auto colon = rest.find(':');
        auto slash = rest.find('/');
        if (slash == std::string_view::npos || colon < slash) return std::nullopt;
    }

    if (!isEncodedPart(rest, isPathCharacter)) return std::nullopt;
    // Without an authority a path may not begin with "//" (it would read as one).
    if (!url.host && rest.substr(0, 2) == "//") return std::nullopt;
    url.percentEncodedPath = std::string(rest);
    return url;
}

std::optional<std::string> URLComponents::path() const { return percentDecoded(percentEncodedPath); }

std::string URLComponents::string() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (user) {
            out += *user;
            if (password) out += ":" + *password;
            out += "@";
        }
        out += *host;
        if (port) out += ":" + std::to_string(*port);
    }
    out += percentEncodedPath;
    if (percentEncodedQuery) out += "?" + *percentEncodedQuery;
    if (percentEncodedFragment) out += "#" + *percentEncodedFragment;
    return out;
}

std::string removingDotSegments(std::string_view path) {
    std::string input(path);
    std::string output;
    std::size_t position = 0;
    auto rest = [&] { return std::string_view(input).substr(position); };
    while (position < input.size()) {
        std::string_view in = rest();
        if (in.substr(0, 3) == "../") {
            position += 3;
        } else if (in.substr(0, 2) == "./") {
            position += 2;
        } else if (in.substr(0, 3) == "/./") {
            position += 2;
        } else if (in == "/.") {
            input.replace(position, 2, "/");
        } else if (in.substr(0, 4) == "/../") {
            position += 3;
            auto slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "/..") {
            input.replace(position, 3, "/");
            auto slash = output.rfind('/');
            output.erase(slash == std::string::npos ? 0 : slash);
        } else if (in == "." || in == "..") {
            position = input.size();
        } else {
            // The first segment, with its leading "/" if any, up to the next "/".
            std::size_t end = in.find('/', in.front() == '/' ? 1 : 0);
            if (end == std::string_view::npos) end = in.size();
            output.append(in.substr(0, end));
            position += end;
        }
    }
    return output;
}

URLComponents URLComponents::resolving(const URLComponents& reference) const {
    URLComponents target;
    if (reference.scheme) {
        target = reference;
        target.percentEncodedPath = removingDotSegments(reference.percentEncodedPath);
        return target;
    }
    target.scheme = scheme;
    if (reference.host) {
        target.user = reference.user;
        target.password = reference.password;
        target.host = reference.host;
        target.port = reference.port;
        target.percentEncodedPath = removingDotSegments(reference.percentEncodedPath);
        target.percentEncodedQuery = reference.percentEncodedQuery;
    } else {
        target.user = user;
        target.password = password;
        target.host = host;
        target.port = port;
        if (reference.percentEncodedPath.empty()) {
            target.percentEncodedPath = percentEncodedPath;
            target.percentEncodedQuery =
                reference.percentEncodedQuery ? reference.percentEncodedQuery : percentEncodedQuery;
        } else {
            if (reference.percentEncodedPath.front() == '/') {
                target.percentEncodedPath = removingDotSegments(reference.percentEncodedPath);
            } else {
                // Merge (5.2.3): an authority with an empty path merges as "/".
                std::string merged;
                if (host && percentEncodedPath.empty()) {
                    merged = "/" + reference.percentEncodedPath;
                } else {
                    auto slash = percentEncodedPath.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : percentEncodedPath.substr(0, slash + 1)) +
                             reference.percentEncodedPath;
                }
                target.percentEncodedPath = removingDotSegments(merged);
            }
            target.percentEncodedQuery = reference.percentEncodedQuery;
        }
    }
    target.percentEncodedFragment = reference.percentEncodedFragment;
    return target;
}

std::optional<URLComponents> resolvedReference(std::string_view reference, std::string_view base) {
    auto baseComponents = URLComponents::parse(base);
    auto referenceComponents = URLComponents::parse(reference);
    if (!baseComponents || !referenceComponents || !baseComponents->scheme) return std::nullopt;
    return baseComponents->resolving(*referenceComponents);
}

}  // namespace tessal
