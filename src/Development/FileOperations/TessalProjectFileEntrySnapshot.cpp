/*
 * Turns a status record into an item's identity, compares inspected items, and carries both to and
 * from JSON. A status record becomes one or two lines of text, each hashed with SHA-256, so later
 * checks compare short digests and not single status fields. The decoders check the shape and type
 * of each member and leave rules that span several entries to their callers.
 */
#include "Development/FileOperations/TessalProjectFileEntrySnapshot.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "Development/FileOperations/FileOperationText.h"
#include "Platform/Crypto.h"
#include "Platform/JsonCoding.h"

namespace tessal {
namespace {

// Accepts the number forms a JSON parser may give for one value: unsigned, non-negative signed, or
// a float holding a whole number. So 5 and 5.0 both give 5, while -1, 5.5 and a string reach the
// failure at the end.
std::uint64_t requiredUnsigned(const Json& object, std::string_view key) {
    const Json& value = json::requiredValue(object, key);
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(value.get<std::int64_t>());
    if (value.is_number_float()) {
        double number = value.get<double>();
        // 2^64 itself is out of range.
        if (number >= 0 && number < 18446744073709551616.0 && std::floor(number) == number) {
            // The range test above has to come first, because converting a double outside the
            // target's range is undefined in C++.
            return static_cast<std::uint64_t>(number);
        }
    }
    json::fail(key, "Expected an unsigned 64-bit integer.");
}

}  // namespace

// The colons keep neighbouring numbers apart, so 1 and 12 cannot read like 11 and 2. A regular
// file of mode 0644 with one link and 12 bytes starts "33188:1:12:". Changing the fields or their
// order makes digests already stored in a journal differ from fresh ones.
std::string TessalProjectFileIdentity::stableRevisionText(const struct stat& status) {
    return std::to_string(static_cast<unsigned>(status.st_mode)) + ":" + std::to_string(status.st_nlink) + ":" +
           std::to_string(status.st_size) + ":" + std::to_string(status.st_mtim.tv_sec) + ":" +
           std::to_string(status.st_mtim.tv_nsec);
}

std::string TessalProjectFileIdentity::revisionText(const struct stat& status) {
    return stableRevisionText(status) + ":" + std::to_string(status.st_ctim.tv_sec) + ":" +
           std::to_string(status.st_ctim.tv_nsec);
}

TessalProjectFileIdentity TessalProjectFileIdentity::fromStatus(const struct stat& status) {
    TessalProjectFileIdentity identity;
    // Linux's dev_t is already 64 bits wide; it is kept as it is.
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.revision = crypto::sha256Hex(revisionText(status));
    identity.stableRevision = crypto::sha256Hex(stableRevisionText(status));
    return identity;
}

// Written out because relative paths go through the shared path comparison, which a defaulted
// operator would bypass. An absent content hash equals only another absent one.
bool TessalProjectFileEntrySnapshot::operator==(const TessalProjectFileEntrySnapshot& other) const {
    return isDirectory == other.isDirectory && identity == other.identity && contentHash == other.contentHash &&
           file_operation_text::equal(relativePath, other.relativePath);
}

void to_json(Json& json, const TessalProjectFileIdentity& identity) {
    json::ObjectWriter out(4);
    out.add("device", Json(identity.device));
    out.add("inode", Json(identity.inode));
    out.add("revision", Json(identity.revision));
    out.add("stableRevision", Json(identity.stableRevision));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileIdentity& identity) {
    json::requireObject(json);
    identity.device = requiredUnsigned(json, "device");
    identity.inode = requiredUnsigned(json, "inode");
    identity.revision = json::requiredString(json, "revision");
    identity.stableRevision = json::requiredString(json, "stableRevision");
}

void to_json(Json& json, const TessalProjectFileEntrySnapshot& entry) {
    json::ObjectWriter out(4);
    out.add("relativePath", Json(entry.relativePath));
    out.add("isDirectory", Json(entry.isDirectory));
    out.add("identity", json::encode(entry.identity));
    // A folder has no hash, so the key is left out, and the decoder reads it as optional.
    if (entry.contentHash) out.add("contentHash", Json(*entry.contentHash));
    json = out.take();
}

void from_json(const Json& json, TessalProjectFileEntrySnapshot& entry) {
    json::requireObject(json);
    entry.relativePath = json::requiredString(json, "relativePath");
    entry.isDirectory = json::requiredBool(json, "isDirectory");
    entry.identity = json::requiredMember<TessalProjectFileIdentity>(json, "identity");
    entry.contentHash = json::optionalString(json, "contentHash");
}

}  // namespace tessal
