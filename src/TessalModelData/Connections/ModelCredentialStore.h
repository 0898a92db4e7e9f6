#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Platform/Error.h"
#include "Platform/Uuid.h"

namespace tessal {

class SecretStore;

// The keyring could not be used for this item (locked, refused, anything else).
class ModelCredentialError : public Error {
public:
    enum class Kind { unavailable };
    ModelCredentialError() = default;
    Kind kind() const { return Kind::unavailable; }
    // TessalModelDataText::credentialUnavailable in the interface language.
    std::string message() const override;
    bool operator==(const ModelCredentialError&) const { return true; }
};

// API keys of model connections in the keyring: one item per connection, account =
// the connection's id in upper-case text, secret = the trimmed key.
class ModelCredentialStore {
public:
    static constexpr const char* defaultService = "com.tessal.model-connections";
    static constexpr std::size_t maximumKeyBytes = 16384;

    // `secrets` absent: the system keyring.
    explicit ModelCredentialStore(std::string service, std::shared_ptr<SecretStore> secrets = nullptr);

    const std::string& service() const { return service_; }

    // The stored key, or "" when there is none. Throws ModelCredentialError.
    std::string key(const Uuid& connectionID) const;
    // Stores, replaces or (for a blank key) removes the key. Throws
    // ModelProviderError::invalidSettings (apiKeyTooLong) or ModelCredentialError.
    void setKey(const std::string& key, const Uuid& connectionID) const;
    // Removes the key; a missing key is no error. Throws ModelCredentialError.
    void removeKey(const Uuid& connectionID) const;
    // Adds the key only when none is stored; returns whether it did. A blank key fails
    // like an invalid one.
    bool restoreKeyIfMissing(const std::string& key, const Uuid& connectionID) const;

private:
    std::string service_;
    std::shared_ptr<SecretStore> secrets_;
};

// Reads keys one at a time, away from the caller's thread of choice; gives up before
// touching the keyring when the calling task is already cancelled.
class TessalModelCredentialReader {
public:
    explicit TessalModelCredentialReader(ModelCredentialStore store) : store_(std::move(store)) {}
    // Throws CancellationError, or as ModelCredentialStore::key.
    std::string key(const Uuid& connectionID);

private:
    std::mutex mutex_;
    ModelCredentialStore store_;
};

}  // namespace tessal
