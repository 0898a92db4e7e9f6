#include "Tessal/SingleInstance/TessalInstanceProtocol.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "Platform/Text.h"

namespace tessal::instance_protocol {

std::filesystem::path socketPath(const std::filesystem::path& runtimeFolder, const std::filesystem::path& storageRoot) {
    // FNV-1a: stable across builds and versions, unlike std::hash.
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char byte : storageRoot.string()) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    char name[40];
    std::snprintf(name, sizeof name, "instance-%016llx.sock", static_cast<unsigned long long>(hash));
    return runtimeFolder / name;
}

std::string encode(const std::vector<std::string>& arguments) {
    Json array = Json::array();
    for (const auto& argument : arguments) array.push_back(text::sanitizeUtf8(argument));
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
