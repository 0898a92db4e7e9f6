/*
 * Walks the text once from left to right, looking for "http" in a lower-cased copy and cutting
 * each link out of the original, so its case is kept. A candidate runs to the first byte that ends
 * a link, loses its trailing punctuation, and is kept if it parses with a host.
 */
#include "TessalApp/Browser/TessalWebLinkScanner.h"

#include <algorithm>
#include <cctype>

#include "Platform/URLComponents.h"

namespace tessal::TessalWebLinkScanner {
namespace {

bool isWordByte(unsigned char byte) { return std::isalnum(byte) || byte == '_' || byte >= 0x80; }

// Characters that end a link: white space, controls and the delimiters around links.
bool endsLink(unsigned char byte) {
    return byte <= 0x20 || byte == 0x7F || byte == '<' || byte == '>' || byte == '"' || byte == '`' || byte >= 0x80;
}

std::string trimmedLink(std::string link) {
    while (!link.empty()) {
        const char last = link.back();
        if (std::string_view(".,;:!?'*").find(last) != std::string_view::npos) {
            link.pop_back();
            continue;
        }
        if (last == ')' || last == ']' || last == '}') {
            const char open = last == ')' ? '(' : last == ']' ? '[' : '{';
            const auto opened = std::count(link.begin(), link.end(), open);
            const auto closed = std::count(link.begin(), link.end(), last);
            if (closed > opened) {
                link.pop_back();
                continue;
            }
        }
        break;
    }
    return link;
}

}  // namespace

std::vector<std::string> links(std::string_view text) {
    std::vector<std::string> found;
    // ASCII lower case only, so that every offset in `lower` is the same in `text`.
    std::string lower(text);
    for (char& byte : lower)
        if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    std::size_t position = 0;
    while (position < lower.size()) {
        const auto http = lower.find("http", position);
        if (http == std::string::npos) break;
        std::size_t schemeEnd = std::string::npos;
        if (lower.compare(http, 7, "http://") == 0)
            schemeEnd = http + 7;
        else if (lower.compare(http, 8, "https://") == 0)
            schemeEnd = http + 8;
        // Stepping past these four letters keeps the search moving when they start no link.
        if (schemeEnd == std::string::npos || (http > 0 && isWordByte(static_cast<unsigned char>(lower[http - 1])))) {
            position = http + 4;
            continue;
        }
        std::size_t end = schemeEnd;
        while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end]))) ++end;
        std::string link = trimmedLink(std::string(text.substr(http, end - http)));
        const auto components = URLComponents::parse(link);
        if (components && components->host && !components->host->empty()) found.push_back(std::move(link));
        position = end;
    }
    return found;
}

}  // namespace tessal::TessalWebLinkScanner
