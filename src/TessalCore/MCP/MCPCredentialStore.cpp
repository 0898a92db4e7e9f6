/*
 * Keeps each connection's secrets as one keyring item, found by service name and connection id.
 * Keyring calls go through one wrapper that turns a keyring error into a configuration error,
 * while decoding and validation run outside it and keep their own errors.
 */
#include "TessalCore/MCP/MCPCredentialStore.h"

#include "Platform/Error.h"
#include "Platform/JsonCoding.h"
#include "Platform/SecretStore.h"
#include "TessalCore/MCP/MCPError.h"

namespace tessal {
namespace {

[[noreturn]] void keyringUnavailable() {
    throw MCPError::configuration(
        "MCP credentials could not be accessed in the keyring. Unlock your login keyring or enter the credentials "
        "again.");
}

// The return type follows the operation, so the same wrapper serves reads that give a value and
// writes that give none.
template <typename Operation>
auto keyringCall(Operation operation) -> decltype(operation()) {
    try {
        return operation();
    } catch (const SecretStoreError&) {
        keyringUnavailable();
    }
}

}  // namespace

MCPCredentialStore::MCPCredentialStore(std::string service, std::shared_ptr<SecretStore> secrets)
    : service_(std::move(service)), secrets_(secrets ? std::move(secrets) : std::make_shared<SystemSecretStore>()) {}

MCPConnectionSecrets MCPCredentialStore::load(const Uuid& id) const {
    auto stored = keyringCall([&] { return secrets_->read(service_, id.text()); });
    if (!stored) return MCPConnectionSecrets{};
    return json::decode<MCPConnectionSecrets>(json::parse(*stored)).validated();
}

MCPCredentialStore::Stored MCPCredentialStore::loadForEditing(const Uuid& id) const {
    // This stays outside the try below: a locked keyring must throw, not look like a broken item
    // that an editor may overwrite.
    auto stored = keyringCall([&] { return secrets_->read(service_, id.text()); });
    if (!stored) return {};
    try {
        return {json::decode<MCPConnectionSecrets>(json::parse(*stored)).validated(), std::nullopt};
    } catch (...) {
        return {{}, errorSentence(std::current_exception())};
    }
}

void MCPCredentialStore::save(const MCPConnectionSecrets& secrets, const Uuid& id) const {
    std::string encoded = json::writeCompact(json::encode(secrets.validated()));
    // The limits on single values do not ensure this one: 64 environment values of 16,384 bytes
    // already make 1,048,576.
    if (encoded.size() > maximumBytes) throw MCPError::configuration("MCP credentials exceed the size limit.");
    keyringCall([&] { secrets_->write(service_, id.text(), encoded); });
}

void MCPCredentialStore::remove(const Uuid& id) const {
    keyringCall([&] { secrets_->remove(service_, id.text()); });
}

}  // namespace tessal
