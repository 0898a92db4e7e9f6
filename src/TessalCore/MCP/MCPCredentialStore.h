#pragma once

// The secrets of MCP connections in the keyring: one item per connection, account =
// the connection's id in upper-case text, secret = the compact JSON of its
// MCPConnectionSecrets (at most 262,144 bytes). Reads never prompt.

#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalCore/MCP/MCPConnectionSecrets.h"

namespace tessal {

class SecretStore;

class MCPCredentialStore {
public:
    static constexpr const char* defaultService = "com.tessal.mcp-connections";
    static constexpr std::size_t maximumBytes = 262144;

    // `secrets` absent: the system keyring.
    explicit MCPCredentialStore(std::string service = defaultService, std::shared_ptr<SecretStore> secrets = nullptr);

    const std::string& service() const { return service_; }

    // The stored secrets, or empty ones when the connection has none. Throws
    // MCPError::configuration, or DecodingError for data that is not their JSON form.
    MCPConnectionSecrets load(const Uuid& id) const;
    // For an editor: the stored secrets, or `broken` with the reason when the item no
    // longer decodes or validates (so that a save may overwrite it). Throws only the
    // keyring's access error (MCPError::configuration).
    struct Stored {
        MCPConnectionSecrets secrets;
        std::optional<std::string> broken;
    };
    Stored loadForEditing(const Uuid& id) const;
    // Validates, then creates or replaces the item. Throws MCPError::configuration.
    void save(const MCPConnectionSecrets& secrets, const Uuid& id) const;
    // Deletes the item; a missing item is no error. Throws MCPError::configuration.
    void remove(const Uuid& id) const;

private:
    std::string service_;
    std::shared_ptr<SecretStore> secrets_;
};

}  // namespace tessal
