#pragma once

// The fixed values shared with the local credential service. Records sealed under
// them must open forever and the service answers with the same identity, so none of
// them may ever change.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tessal::local_auth {

// The identity the service names in its session reply: 16 lower-case letters and hyphens.
inline constexpr std::string_view serviceIdentity = "tessal-localauth";
// Put in front of the connection's lower-case id as the associated data of every
// sealed payload: 20 ASCII characters.
inline constexpr std::string_view associatedDataPrefix = "tessal-local-auth-v1";

// The only endpoint a configuration may name.
inline constexpr std::string_view endpoint = "http://127.0.0.1:8327";
inline constexpr std::string_view host = "127.0.0.1";
inline constexpr std::uint16_t port = 8327;
inline constexpr std::int64_t schemaVersion = 1;

// Keyring services: the backup's own secrets, and the model connections' API keys.
inline constexpr std::string_view keychainService = "com.tessal.local-auth";
inline constexpr std::string_view modelConnectionsService = "com.tessal.model-connections";

inline constexpr std::size_t secretBytes = 32;
inline constexpr std::size_t maximumBodyBytes = 65536;
inline constexpr std::size_t maximumConnections = 100;
inline constexpr std::size_t maximumPendingRemovals = 1000;

}  // namespace tessal::local_auth
