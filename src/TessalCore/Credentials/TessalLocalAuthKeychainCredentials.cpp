/*
 * Reads the API keys of model connections and reads or adds the two device secrets. Each access
 * checks for cancellation first, passes a cancellation through unchanged and turns other store
 * errors into credentialsUnavailable. Adding a secret falls back on the read path when another
 * writer came first, so the caller gets the value that is stored.
 */
#include "TessalCore/Credentials/TessalLocalAuthKeychainCredentials.h"

#include "Platform/Immortal.h"
#include "Platform/SecretStore.h"
#include "Platform/Task.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

[[noreturn]] void unavailable() { throw TessalLocalAuthError(TessalLocalAuthError::Kind::credentialsUnavailable); }

// Turns the constant into one shared std::string, built on the first call, instead of a new copy
// per access.
const std::string& keychainService() {
    static const auto& service = immortal<std::string>(local_auth::keychainService);
    return service;
}

}  // namespace

std::string_view rawValue(TessalLocalAuthSecretAccount account) {
    switch (account) {
        case TessalLocalAuthSecretAccount::deviceToken:
            return "device-token";
        case TessalLocalAuthSecretAccount::encryptionKey:
            return "encryption-key";
    }
    return {};
}

// Compares against rawValue(), so both directions share one set of names; the match is exact, and
// "Device-Token" gives nothing.
std::optional<TessalLocalAuthSecretAccount> secretAccountFromRaw(std::string_view text) {
    for (auto account : {TessalLocalAuthSecretAccount::deviceToken, TessalLocalAuthSecretAccount::encryptionKey}) {
        if (rawValue(account) == text) return account;
    }
    return std::nullopt;
}

TessalLocalAuthKeychainCredentials::TessalLocalAuthKeychainCredentials(ModelCredentialStore modelCredentials,
                                                                       std::shared_ptr<SecretStore> secrets)
    : modelCredentials_(std::move(modelCredentials)),
      secrets_(secrets ? std::move(secrets) : std::make_shared<SystemSecretStore>()) {}

std::string TessalLocalAuthKeychainCredentials::modelKey(const Uuid& connectionID) {
    task::checkCancellation();
    try {
        return modelCredentials_.key(connectionID);
    } catch (const CancellationError&) {
        // Stands before the broader handler so that cancelling is not reported as a credential
        // failure.
        throw;
    } catch (const Error&) {
        unavailable();
    }
}

std::optional<std::string> TessalLocalAuthKeychainCredentials::deviceSecret(TessalLocalAuthSecretAccount account) {
    task::checkCancellation();
    try {
        return secrets_->read(keychainService(), std::string(rawValue(account)));
    } catch (const CancellationError&) {
        throw;
    } catch (const Error&) {
        unavailable();
    }
}

std::string TessalLocalAuthKeychainCredentials::storeDeviceSecretIfMissing(const std::string& secret,
                                                                           TessalLocalAuthSecretAccount account) {
    task::checkCancellation();
    // Checked before the keyring is touched: a stored secret is not overwritten here, so one of
    // the wrong length would stay.
    if (secret.size() != local_auth::secretBytes) unavailable();
    bool added = false;
    try {
        // The store adds under one process-wide lock, since the keyring itself has no atomic add.
        added = secrets_->addIfMissing(keychainService(), std::string(rawValue(account)), secret);
    } catch (const CancellationError&) {
        throw;
    } catch (const Error&) {
        unavailable();
    }
    if (added) return secret;
    // Another writer filled the account first, so its value is read back and the given one
    // dropped. An account that is empty by now counts as a failure.
    std::optional<std::string> stored = deviceSecret(account);
    if (!stored) unavailable();
    return *stored;
}

}  // namespace tessal
