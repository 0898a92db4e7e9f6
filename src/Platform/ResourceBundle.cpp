/*
 * Loads a folder's string table into memory once and then answers text lookups from it, while
 * other resources are looked up on disk at each call. A table that is missing or cannot be read
 * does not stop the bundle from opening: the entries are simply absent, and a lookup returns its
 * key.
 */
#include "Platform/ResourceBundle.h"

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/Log.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumTableBytes = 8 * 1024 * 1024;

std::map<std::string, std::string, std::less<>> readTable(const std::filesystem::path& file) {
    std::map<std::string, std::string, std::less<>> table;
    try {
        auto bytes = atomic_file::read(file, kMaximumTableBytes);
        if (!bytes) return table;
        const Json parsed = json::parse(*bytes);
        if (!parsed.is_object()) return table;
        for (auto& [key, value] : parsed.items()) {
            if (value.is_string()) {
                // emplace keeps an entry that is already there, so a plain key "files#one" and a
                // form "one" under "files" compete and the first one met stays.
                table.emplace(key, value.get<std::string>());
            } else if (value.is_object()) {
                // A text that follows a number: one form per plural category, found as
                // "key#one", "key#few"...
                for (auto& [category, form] : value.items())
                    if (form.is_string()) table.emplace(key + "#" + category, form.get<std::string>());
            }
        }
    } catch (const std::exception&) {
        // The failure is logged and not passed on; entries added before it remain in the table.
        log::error("localization", "A string table could not be read: " + file.string());
    }
    return table;
}

}  // namespace

ResourceBundle::ResourceBundle(std::filesystem::path path, std::map<std::string, std::string, std::less<>> table)
    : path_(std::move(path)), table_(std::move(table)) {}

std::shared_ptr<const ResourceBundle> ResourceBundle::open(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error)) return nullptr;
    auto table = readTable(folder / "Localizable.json");
    return std::shared_ptr<const ResourceBundle>(new ResourceBundle(folder, std::move(table)));
}

std::optional<std::filesystem::path> ResourceBundle::pathForResource(std::string_view name,
                                                                     std::string_view type) const {
    std::string fileName(name);
    // "logo" with type "png" looks for "logo.png", and with an empty type for "logo" alone.
    if (!type.empty()) fileName.append(".").append(type);
    auto candidate = path_ / fileName;
    std::error_code error;
    // An error while looking, such as a folder that may not be searched, also counts as not found.
    if (!std::filesystem::exists(candidate, error)) return std::nullopt;
    return candidate;
}

std::string ResourceBundle::localizedString(std::string_view key) const {
    // The table's transparent comparison finds the view without building a string first.
    auto it = table_.find(key);
    if (it == table_.end()) return std::string(key);
    return it->second;
}

std::filesystem::path ResourceBundle::executableDirectory() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // When the link cannot be read, the current directory stands in for the executable's folder.
    if (error) return std::filesystem::current_path(error);
    return executable.parent_path();
}

}  // namespace tessal
