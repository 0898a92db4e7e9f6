/*
 * Rewrites the keys of a JSON tree between snake case and camel case. One recursive walk serves
 * both directions and takes the key function as a parameter; values other than objects and arrays
 * pass through unchanged. The directions are not exact inverses: "connectionID" becomes
 * "connection_id", which comes back as "connectionId".
 */
#include "TessalCore/Credentials/TessalLocalAuthWireKeys.h"

#include <nlohmann/json.hpp>
#include <vector>

namespace tessal::local_auth {
namespace {

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char raised(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

Json converted(const Json& value, std::string (*convert)(std::string_view)) {
    if (value.is_object()) {
        Json result = Json::object();
        for (const auto& [key, member] : value.items()) {
            std::string name = convert(key);
            // With "a_b" and "aB" in one object, both names become "aB"; the one the iteration
            // meets later is dropped with its whole subtree.
            if (!result.contains(name)) result[name] = converted(member, convert);
        }
        return result;
    }
    if (value.is_array()) {
        Json result = Json::array();
        for (const Json& element : value) result.push_back(converted(element, convert));
        return result;
    }
    return value;
}

}  // namespace

std::string camelCaseKey(std::string_view key) {
    std::size_t first = key.find_first_not_of('_');
    // An empty key or one made of underscores has no word to convert; returning here also keeps
    // `last` a valid position below.
    if (first == std::string_view::npos) return std::string(key);
    std::size_t last = key.find_last_not_of('_');
    std::string_view leading = key.substr(0, first);
    std::string_view trailing = key.substr(last + 1);
    std::string_view inner = key.substr(first, last + 1 - first);

    std::vector<std::string_view> words;
    std::size_t start = 0;
    while (start <= inner.size()) {
        std::size_t end = inner.find('_', start);
        if (end == std::string_view::npos) end = inner.size();
        // Empty pieces between doubled underscores are skipped, so "device__token" gives
        // "deviceToken".
        if (end > start) words.push_back(inner.substr(start, end - start));
        start = end + 1;
    }
    // A single word keeps its capitals: "URL" stays as it is, while "URL_session" becomes
    // "urlSession".
    if (words.size() <= 1) return std::string(key);

    std::string result(leading);
    for (std::size_t index = 0; index < words.size(); ++index) {
        std::string_view word = words[index];
        for (std::size_t position = 0; position < word.size(); ++position) {
            char c = lowered(word[position]);
            result.push_back(index > 0 && position == 0 ? raised(c) : c);
        }
    }
    result.append(trailing);
    return result;
}

std::string snakeCaseKey(std::string_view key) {
    std::string result;
    for (std::size_t index = 0; index < key.size(); ++index) {
        char c = key[index];
        if (isUpper(c) && index > 0) {
            char before = key[index - 1];
            // The next letter shows where a run of capitals ends: "connectionID" splits before "I"
            // only, as nothing follows the "D".
            bool nextLower = index + 1 < key.size() && isLower(key[index + 1]);
            // "expectedRevision" splits before "R"; "URLSession" before "S" only.
            if (before != '_' && (!isUpper(before) || nextLower)) result.push_back('_');
        }
        result.push_back(lowered(c));
    }
    return result;
}

Json convertedFromSnakeCase(const Json& value) { return converted(value, camelCaseKey); }
Json convertedToSnakeCase(const Json& value) { return converted(value, snakeCaseKey); }

}  // namespace tessal::local_auth
