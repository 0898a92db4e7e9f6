#pragma once

// One inspected item of a reviewed file operation (the source itself, or a folder or
// regular file below it) and the identity of an item on disk: volume, file number and
// two digests of its status, one of which leaves out the status-change time so that
// an item keeps it across its own rename.

#include <sys/stat.h>

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/Json.h"

namespace tessal {

struct TessalProjectFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::string revision;
    std::string stableRevision;

    // The identity of a status record taken without following a link: revision over
    // "mode:nlink:size:mtime-s:mtime-ns:ctime-s:ctime-ns", stable revision over the
    // first five, both SHA-256 in 64 lower-case hexadecimal digits.
    static TessalProjectFileIdentity fromStatus(const struct stat& status);
    // The two revision texts the digests are taken of.
    static std::string stableRevisionText(const struct stat& status);
    static std::string revisionText(const struct stat& status);

    // The same item after its own move: device, inode and stable revision.
    bool sameItemAfterMove(const TessalProjectFileIdentity& other) const {
        return device == other.device && inode == other.inode && stableRevision == other.stableRevision;
    }
    bool operator==(const TessalProjectFileIdentity&) const = default;
};

struct TessalProjectFileEntrySnapshot {
    // Below the inspected item, "/" between names; empty for the item itself.
    std::string relativePath;
    bool isDirectory = false;
    TessalProjectFileIdentity identity;
    // SHA-256 of a regular file's content; absent for folders.
    std::optional<std::string> contentHash;

    bool operator==(const TessalProjectFileEntrySnapshot& other) const;
};

void to_json(Json& json, const TessalProjectFileIdentity& identity);
void from_json(const Json& json, TessalProjectFileIdentity& identity);
void to_json(Json& json, const TessalProjectFileEntrySnapshot& entry);
void from_json(const Json& json, TessalProjectFileEntrySnapshot& entry);

}  // namespace tessal
