#pragma once

// The application's small settings (a key and a JSON value each) in one file. Records
// with a shape of their own are kept by their own store over JsonFileStore.h, and
// secrets in the keyring (SecretStore.h), never here.

#include <filesystem>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tessal {

// The application's small settings, kept in one JSON file and safe to use from any
// thread. A value is any JSON value; the typed accessors read only their own type. A
// change is in the store at once and in the file soon after: the file is written on the
// store writer (Platform/StoreWrites.h), never on the thread that changed it.
class UserDefaults {
public:
    // Backed by `file` (created on the first write). A file that cannot be read is left
    // in place and read as empty; the next write first moves it to "<file>.unreadable".
    explicit UserDefaults(std::filesystem::path file);
    // A store that never touches the disk (tests).
    static std::shared_ptr<UserDefaults> inMemory();
    // $XDG_CONFIG_HOME/TessalAI/defaults.json, created once per process.
    static std::shared_ptr<UserDefaults> standard();
    // Tests replace the standard store; nullptr restores the default.
    static void setStandard(std::shared_ptr<UserDefaults> defaults);

    ~UserDefaults();

    std::optional<std::string> stringForKey(std::string_view key) const;
    std::optional<bool> boolForKey(std::string_view key) const;
    std::optional<double> numberForKey(std::string_view key) const;
    // The stored value as compact JSON text, or nullopt.
    std::optional<std::string> jsonForKey(std::string_view key) const;

    void setString(std::string_view key, std::string_view value);
    void setBool(std::string_view key, bool value);
    void setNumber(std::string_view key, double value);
    void setJson(std::string_view key, std::string_view jsonText);  // throws on invalid JSON
    void removeObject(std::string_view key);

private:
    UserDefaults();
    struct Impl;
    // Shared with the writes still pending on the store writer.
    std::shared_ptr<Impl> impl_;
};

}  // namespace tessal
