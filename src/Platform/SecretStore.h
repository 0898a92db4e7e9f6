#pragma once

// Generic passwords in the desktop keyring (Secret Service over libsecret), one item
// per (service, account). Reads never prompt: a locked or absent keyring reads as
// unavailable, within a time limit. Every call wakes when the calling task is
// cancelled (it then throws CancellationError).
// Settings that are not secret go to UserDefaults.h; other records to their own store.

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Error.h"

namespace tessal {

class SecretStoreError : public Error {
public:
    enum class Kind {
        unavailable,  // locked, refused, absent service, time-out or any other failure
    };
    SecretStoreError(Kind kind, std::string detail);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored secret, or nullopt when there is no item. Throws SecretStoreError
    // (unavailable) when the item exists but cannot be read (locked collection) or the
    // keyring cannot be reached.
    virtual std::optional<std::string> read(const std::string& service, const std::string& account) = 0;
    // Replaces the secret of an existing item, else adds one.
    virtual void write(const std::string& service, const std::string& account, const std::string& secret) = 0;
    // Adds an item only when none exists; false (nothing changed) when one does.
    virtual bool addIfMissing(const std::string& service, const std::string& account, const std::string& secret) = 0;
    // Removes the item; removing a missing item succeeds.
    virtual void remove(const std::string& service, const std::string& account) = 0;
};

// The Secret Service of the session bus.
class SystemSecretStore : public SecretStore {
public:
    struct Options {
        // Longest wait for one read before it reports unavailable.
        std::chrono::milliseconds readTimeout{std::chrono::seconds(10)};
        // Longest wait for a write, add or removal (it may show the keyring's unlock prompt).
        std::chrono::milliseconds writeTimeout{std::chrono::seconds(120)};
    };

    SystemSecretStore();
    explicit SystemSecretStore(Options options);

    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    void write(const std::string& service, const std::string& account, const std::string& secret) override;
    bool addIfMissing(const std::string& service, const std::string& account, const std::string& secret) override;
    void remove(const std::string& service, const std::string& account) override;

private:
    Options options_;
};

// A store in memory for tests; `setAvailable(false)` makes every call fail as a locked
// keyring would.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<std::string> read(const std::string& service, const std::string& account) override;
    void write(const std::string& service, const std::string& account, const std::string& secret) override;
    bool addIfMissing(const std::string& service, const std::string& account, const std::string& secret) override;
    void remove(const std::string& service, const std::string& account) override;

    void setAvailable(bool available);
    std::size_t itemCount() const;

private:
    void checkAvailable() const;
    mutable std::mutex mutex_;
    bool available_ = true;
    std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace tessal
