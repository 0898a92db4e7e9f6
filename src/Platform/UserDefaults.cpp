#include "Platform/UserDefaults.h"

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>

#include "Platform/Immortal.h"
#include "Platform/Json.h"
#include "Platform/JsonFileStore.h"
#include "Platform/Log.h"
#include "Platform/StoragePaths.h"
#include "Platform/StoreWrites.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumFileBytes = 4 * 1024 * 1024;

std::mutex standardMutex;

// Never destroyed: a detached worker may still read the settings while the process exits.
std::shared_ptr<UserDefaults>& standardDefaults() {
    static auto& slot = immortal<std::shared_ptr<UserDefaults>>();
    return slot;
}

}  // namespace

struct UserDefaults::Impl {
    mutable std::mutex mutex;
    std::unique_ptr<JsonFileStore> store;  // none in memory
    std::map<std::string, Json, std::less<>> values;
    // Each change counts; the writer writes the values as they are when it runs, and a
    // write that finds its count already written does nothing.
    std::uint64_t changes = 0;
    std::uint64_t written = 0;

    void load() {
        try {
            store->load([&](const Json& document) {
                for (const auto& [key, value] : json::requireObject(document).items()) values[key] = value;
            });
        } catch (const std::exception&) {
            log::error("defaults", "The settings file could not be read; it is kept and set aside on the next change.");
        }
    }

    // Called with the mutex held: the file is written on the store writer, never here.
    void save(const std::shared_ptr<Impl>& self) {
        if (!store) return;
        ++changes;
        store_writes::submit([self] { self->write(); });
    }

    // On the store writer.
    void write() {
        Json document = Json::object();
        std::uint64_t taken = 0;
        {
            std::lock_guard lock(mutex);
            if (written == changes) return;
            for (const auto& [key, value] : values) document[key] = value;
            taken = changes;
        }
        try {
            store->save(document);
        } catch (const std::exception& error) {
            log::error("defaults", error.what());
        }
        std::lock_guard lock(mutex);
        written = taken;
    }
};

UserDefaults::UserDefaults() : impl_(std::make_shared<Impl>()) {}

UserDefaults::UserDefaults(std::filesystem::path file) : impl_(std::make_shared<Impl>()) {
    impl_->store = std::make_unique<JsonFileStore>(std::move(file), kMaximumFileBytes, json::PrettyStyle::plain);
    impl_->load();
}

// The writes still pending end first, so that the file holds every change once the store
// is gone (the standard store never goes).
UserDefaults::~UserDefaults() {
    if (impl_->store) store_writes::waitForPending();
}

std::shared_ptr<UserDefaults> UserDefaults::inMemory() { return std::shared_ptr<UserDefaults>(new UserDefaults()); }

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    std::lock_guard lock(standardMutex);
    if (!standardDefaults()) {
        standardDefaults() = std::make_shared<UserDefaults>(StoragePaths::configRoot() / "defaults.json");
    }
    return standardDefaults();
}

void UserDefaults::setStandard(std::shared_ptr<UserDefaults> defaults) {
    std::lock_guard lock(standardMutex);
    standardDefaults() = std::move(defaults);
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
    // Compact, with every object's keys sorted.
    return json::writeCompactSorted(it->second);
}

void UserDefaults::setString(std::string_view key, std::string_view value) {
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = std::string(value);
    impl_->save(impl_);
}

void UserDefaults::setBool(std::string_view key, bool value) {
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = value;
    impl_->save(impl_);
}

void UserDefaults::setNumber(std::string_view key, double value) {
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = value;
    impl_->save(impl_);
}

void UserDefaults::setJson(std::string_view key, std::string_view jsonText) {
    Json value;
    try {
        value = json::parse(jsonText);
    } catch (const DecodingError& error) {
        throw DecodingError(std::string(key), error.reason());
    }
    std::lock_guard lock(impl_->mutex);
    impl_->values[std::string(key)] = std::move(value);
    impl_->save(impl_);
}

void UserDefaults::removeObject(std::string_view key) {
    std::lock_guard lock(impl_->mutex);
    auto it = impl_->values.find(key);
    if (it == impl_->values.end()) return;
    impl_->values.erase(it);
    impl_->save(impl_);
}

}  // namespace tessal
