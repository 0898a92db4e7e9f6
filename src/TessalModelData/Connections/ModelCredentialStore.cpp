/*
 * Keeps API keys in a keyring, one item per connection under the connection's id. A key is trimmed
 * and checked before it is written, and text read back is checked for UTF-8 again. Keyring access
 * goes through one wrapper, so callers see ModelCredentialError instead of SecretStoreError. The
 * reader at the end adds a lock and cancellation checks around a read.
 */
#include "TessalModelData/Connections/ModelCredentialStore.h"

#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/SecretStore.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalModelDataText.h"

namespace tessal {
namespace {

// The trimmed key, or invalidSettings when it is too long or holds a control character.
std::string checkedKey(const std::string& key) {
    std::string trimmed = text::trimmed(key);
    // The limit counts bytes after trimming, so surrounding white space is free and exactly 16384
    // bytes still passes.
    if (trimmed.size() > ModelCredentialStore::maximumKeyBytes || !text::isValidUtf8(trimmed) ||
        text::containsControlCharacters(trimmed)) {
        throw ModelProviderError::invalidSettings(TessalModelDataText::apiKeyTooLong());
    }
    return trimmed;
}

// Translates only SecretStoreError; other exceptions pass through unchanged.
template <typename Operation>
auto keyringCall(Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SecretStoreError&) {
        throw ModelCredentialError();
    }
}

}  // namespace

std::string ModelCredentialError::message() const { return TessalModelDataText::credentialUnavailable(); }

// A null store is replaced here, which is why the methods use secrets_ without a check.
ModelCredentialStore::ModelCredentialStore(std::string service, std::shared_ptr<SecretStore> secrets)
    : service_(std::move(service)), secrets_(secrets ? std::move(secrets) : std::make_shared<SystemSecretStore>()) {}

std::string ModelCredentialStore::key(const Uuid& connectionID) const {
    auto stored = keyringCall([&] { return secrets_->read(service_, connectionID.text()); });
    if (!stored) return "";
    if (!text::isValidUtf8(*stored)) throw ModelCredentialError();
    return *stored;
}

void ModelCredentialStore::setKey(const std::string& key, const Uuid& connectionID) const {
    std::string trimmed = checkedKey(key);
    // A key of spaces trims to nothing and deletes the stored item.
    if (trimmed.empty()) {
        removeKey(connectionID);
        return;
    }
    keyringCall([&] { secrets_->write(service_, connectionID.text(), trimmed); });
}

void ModelCredentialStore::removeKey(const Uuid& connectionID) const {
    keyringCall([&] { secrets_->remove(service_, connectionID.text()); });
}

bool ModelCredentialStore::restoreKeyIfMissing(const std::string& key, const Uuid& connectionID) const {
    std::string trimmed = checkedKey(key);
    // Blank cannot mean removal here as it does in setKey, because a restore must not delete
    // anything.
    if (trimmed.empty()) throw ModelProviderError::invalidSettings(TessalModelDataText::apiKeyTooLong());
    return keyringCall([&] { return secrets_->addIfMissing(service_, connectionID.text(), trimmed); });
}

std::string TessalModelCredentialReader::key(const Uuid& connectionID) {
    task::checkCancellation();
    std::lock_guard lock(mutex_);
    // Waiting for the mutex is not interrupted by cancellation, so the task may have been
    // cancelled since the first check.
    task::checkCancellation();
    return store_.key(connectionID);
}

}  // namespace tessal
