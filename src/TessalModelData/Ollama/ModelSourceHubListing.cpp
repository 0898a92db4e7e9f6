/*
 * Decodes one page of the hub's listing, finds the address of the page after it and encodes
 * address pieces. The functions share no state; a caller decodes a page, passes its "Link" header
 * to nextHubPage and stops when that returns nothing.
 */
#include "TessalModelData/Ollama/ModelSourceHubListing.h"

#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "Platform/JsonCoding.h"
#include "Platform/URLComponents.h"
#include "TessalModelData/Ollama/ModelSourceClient.h"
#include "TessalModelData/Ollama/ModelSourceError.h"

namespace tessal {

// An entry without "type" or "path" is refused, while a missing "size" leaves the field empty, so
// readers of HubFile must cope with an unknown size.
void from_json(const Json& json, HubFile& file) {
    json::requireObject(json);
    file.type = json::requiredString(json, "type");
    file.path = json::requiredString(json, "path");
    file.size = json::optionalInt(json, "size");
}

std::vector<HubFile> ModelSourceHubListing::decodePage(std::string_view body) {
    return json::decodeArray<HubFile>(json::parse(body), "");
}

std::optional<std::string> ModelSourceHubListing::nextHubPage(const std::optional<std::string>& link,
                                                              std::string_view prefix) {
    if (!link) return std::nullopt;
    std::string_view rest = *link;
    while (true) {
        std::size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        if (piece.find("rel=\"next\"") != std::string_view::npos) {
            std::size_t open = piece.find('<');
            std::size_t close = piece.find('>');
            if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
                std::string address(piece.substr(open + 1, close - open - 1));
                auto parts = URLComponents::parse(address);
                // The character after the prefix is checked so that a sibling does not match: with
                // a prefix ending in "/tree/main", "/tree/main?cursor=x" passes and "/tree/main2"
                // does not.
                bool underPrefix =
                    address.compare(0, prefix.size(), prefix) == 0 &&
                    (address.size() == prefix.size() || address[prefix.size()] == '/' || address[prefix.size()] == '?');
                if (parts && parts->scheme == "https" && parts->host == mainHost && underPrefix) {
                    try {
                        // An address that the validation refuses is not an error here: the
                        // exception is dropped and the search goes on with the next piece of the
                        // header.
                        return ModelSourceClient::validateSourceURL(address);
                    } catch (const ModelSourceError&) {
                    }
                }
            }
        }
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return std::nullopt;
}

std::string ModelSourceHubListing::encodeComponent(std::string_view piece) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(piece.size());
    for (char c : piece) {
        // char may be signed, and a negative value shifted right would index outside the hex
        // table. As unsigned bytes, the UTF-8 letter "é" (C3 A9) becomes "%C3%A9". A "/" is
        // encoded as well, to "%2F", so a path has to be encoded piece by piece to keep its
        // separators.
        auto byte = static_cast<unsigned char>(c);
        bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(hex[byte >> 4]);
            encoded.push_back(hex[byte & 0x0F]);
        }
    }
    return encoded;
}

}  // namespace tessal
