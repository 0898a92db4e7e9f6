#include "Platform/UserDefaults.h"

#include <chrono>
#include <map>

#include <nlohmann/json.hpp>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "Platform/Log.h"
#include "Platform/StoragePaths.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumFileBytes = 4 * 1024 * 1024;

std::mutex standardMutex;
std::shared_ptr<UserDefaults> standardDefaults;

}  // namespace

struct UserDefaults::Impl {
    mutable std::mutex mutex;
    std::optional<std::filesystem::path> file;
    std::map<std::string, nlohmann::json, std::less<>> values;
    bool unreadable = false;

    void load() {
        if (!file) return;
        try {
            auto bytes = atomic_file::read(*file, kMaximumFileBytes);
            if (!bytes) return;
            auto parsed = nlohmann::json::parse(*bytes);
            if (!parsed.is_object()) throw std::runtime_error("not an object");
            for (auto& [key, value] : parsed.items()) values[key] = value;
        } catch (const std::exception&) {
            unreadable = true;
            log::error("defaults", "The settings file could not be read; it is kept and set aside on the next change.");
        }
    }

    // Called with the mutex held.
    void save() {
        if (!file) return;
        if (unreadable) {
            // Keep what could not be read instead of overwriting it.
            std::error_code error;
            auto aside = *file;
            aside += ".unreadable";
            std::filesystem::rename(*file, aside, error);
            unreadable = false;
        }
        nlohmann::json object = nlohmann::json::object();
        for (const auto& [key, value] : values) object[key] = value;
        try {
            atomic_file::write(*file, object.dump(2));
        } catch (const std::exception& error) {
            log::error("defaults", error.what());
        }
    }
};

UserDefaults::UserDefaults() : impl_(std::make_unique<Impl>()) {}

UserDefaults::UserDefaults(std::filesystem::path file) : impl_(std::make_unique<Impl>()) {
    impl_->file = std::move(file);
    impl_->load();
}

UserDefaults::~UserDefaults() = default;

std::shared_ptr<UserDefaults> UserDefaults::inMemory() { return std::shared_ptr<UserDefaults>(new UserDefaults()); }

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardDefaults) {
        standardDefaults = std::make_shared<UserDefaults>(StoragePaths::configRoot() / "defaults.json");
    }
    return standardDefaults;
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(standardMutex);
    standardDefaults = std::move(defaults);
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !it->second.is_string()) return std::nullopt;
    return it->second.get<std::string>();
}

std::optional<bool> UserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !it->second.is_boolean()) return std::nullopt;
    return it->second.get<bool>();
}

std::optional<double> UserDefaults::numberForKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end() || !it->second.is_number()) return std::nullopt;
    return it->second.get<double>();
}

std::optional<std::string> UserDefaults::jsonForKey(std::string_view key) const {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return std::nullopt;
    return it->second.dump();
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = std::string(value);
    impl_->save();
}

void UserDefaults::setBool(std::string_view key, bool value) {
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = value;
    impl_->save();
}

void UserDefaults::setNumber(std::string_view key, double value) {
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = value;
    impl_->save();
}

void UserDefaults::setJson(std::string_view key, std::string_view jsonText) {
    nlohmann::json value;
    try {
        value = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception&) {
        throw DecodingError(std::string(key), "The data is not valid JSON.");
    }
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = std::move(value);
    impl_->save();
}

void UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    impl_->save();
}

}  // namespace tessal
