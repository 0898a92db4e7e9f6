/*
 * Both ends of the instance socket use these functions, so that they agree on its name and on the
 * form of the message.
 */
#include "Tessal/SingleInstance/TessalInstanceProtocol.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

#include "Platform/Fnv1a.h"
#include "Platform/Json.h"
#include "Platform/Text.h"

namespace tessal::instance_protocol {

std::filesystem::path socketPath(const std::filesystem::path& runtimeFolder, const std::filesystem::path& storageRoot) {
    // Stable across builds and versions, unlike std::hash.
    const std::uint64_t hash = Fnv1a::of(storageRoot.string());
    // The name takes 30 characters (9, 16 hex digits and 5) and a closing zero, so 40 is enough.
    char name[40];
    std::snprintf(name, sizeof name, "instance-%016llx.sock", static_cast<unsigned long long>(hash));
    return runtimeFolder / name;
}

std::string encode(const std::vector<std::string>& arguments) {
    Json array = Json::array();
    for (const auto& argument : arguments) array.push_back(text::sanitizeUtf8(argument));
    // JSON escapes newlines inside strings, so the one added here is the only raw one and marks
    // the end.
    return json::writeCompact(array) + "\n";
}

std::optional<std::vector<std::string>> decode(std::string_view line) {
    try {
        return json::asStringArray(json::parse(line));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace tessal::instance_protocol
