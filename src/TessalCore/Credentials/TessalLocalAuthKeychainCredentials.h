#pragma once

// The backup's secrets in the keyring: the model connections' API keys (read only) and
// the two device secrets of the service "com.tessal.local-auth", which are only read
// and added, never replaced. Reads never prompt; no secret falls back to a file.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Uuid.h"
#include "TessalModelData/Connections/ModelCredentialStore.h"

namespace tessal {

class SecretStore;

enum class TessalLocalAuthSecretAccount { deviceToken, encryptionKey };

// "device-token", "encryption-key".
std::string_view rawValue(TessalLocalAuthSecretAccount account);
std::optional<TessalLocalAuthSecretAccount> secretAccountFromRaw(std::string_view text);

// Every operation blocks and may throw TessalLocalAuthError or CancellationError.
class TessalLocalAuthCredentialStoring {
public:
    virtual ~TessalLocalAuthCredentialStoring() = default;
    // The connection's API key, "" when it has none.
    virtual std::string modelKey(const Uuid& connectionID) = 0;
    virtual std::optional<std::string> deviceSecret(TessalLocalAuthSecretAccount account) = 0;
    // Stores `secret` only when the account holds nothing; returns what the account holds
    // afterwards (the given bytes, or those stored first by another writer).
    virtual std::string storeDeviceSecretIfMissing(const std::string& secret, TessalLocalAuthSecretAccount account) = 0;
};

class TessalLocalAuthKeychainCredentials : public TessalLocalAuthCredentialStoring {
public:
    // `secrets` absent: the system keyring.
    explicit TessalLocalAuthKeychainCredentials(ModelCredentialStore modelCredentials,
                                                std::shared_ptr<SecretStore> secrets = nullptr);

    const ModelCredentialStore& modelCredentials() const { return modelCredentials_; }

    std::string modelKey(const Uuid& connectionID) override;
    std::optional<std::string> deviceSecret(TessalLocalAuthSecretAccount account) override;
    std::string storeDeviceSecretIfMissing(const std::string& secret, TessalLocalAuthSecretAccount account) override;

private:
    ModelCredentialStore modelCredentials_;
    std::shared_ptr<SecretStore> secrets_;
};

}  // namespace tessal
