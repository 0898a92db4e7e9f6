#pragma once

// The key conversion of the credential service's wire: records name their fields in
// camel case, the wire in snake case. Replies are converted before they are decoded, so
// a reply (or a config.json) whose keys hold no underscore reads as well.

#include <string>
#include <string_view>

#include "Platform/Json.h"

namespace tessal::local_auth {

// "has_encrypted_credentials" -> "hasEncryptedCredentials"; a key without an inner
// underscore stays as it is; leading and trailing underscores are kept.
std::string camelCaseKey(std::string_view key);
// "expectedRevision" -> "expected_revision".
std::string snakeCaseKey(std::string_view key);

// Every object key at every depth converted; on a clash the first key wins.
Json convertedFromSnakeCase(const Json& value);
Json convertedToSnakeCase(const Json& value);

}  // namespace tessal::local_auth
