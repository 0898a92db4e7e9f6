#pragma once

// The set of notifications the user has read, and the strict store of that set in
// "notification-read.json": compact JSON with sorted keys, identities in sort-key order,
// at most 4,096 of them and 2 MiB. The store refuses what is not what it wrote (a link
// at any depth, a non-folder on the path, a file too large, another version, duplicate
// or too many entries) and never replaces a file it cannot read. Main thread only
// through TessalNotificationsModel, its one caller.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

#include "Platform/Error.h"
#include "TessalApp/Notifications/TessalNotificationID.h"

namespace tessal {

class TessalNotificationReadError : public Error {
public:
    enum class Kind { invalidStore, capacityExceeded };
    explicit TessalNotificationReadError(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

struct TessalNotificationReadState {
    std::unordered_set<TessalNotificationID> readIDs;

    static constexpr std::size_t maximumIdentities = 4096;

    // The file's bytes; throws capacityExceeded above the limits.
    std::string encoded() const;
    // Throws DecodingError for a malformed document, invalidStore for another version,
    // too many or duplicate entries.
    static TessalNotificationReadState decoded(std::string_view bytes);

    bool operator==(const TessalNotificationReadState&) const = default;
};

class TessalNotificationReadStore {
public:
    static constexpr std::size_t maximumFileBytes = 2'097'152;

    // `fileURL` as the storage paths resolved it: absolute, without "." or "..".
    explicit TessalNotificationReadStore(std::filesystem::path fileURL) : fileURL_(std::move(fileURL)) {}

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The stored state; none when the folder or the file does not exist. Creates nothing.
    std::optional<TessalNotificationReadState> load() const;
    // Replaces the file with `state` (0600, through a synchronised temporary file and one
    // rename), making the folder 0700 when missing. The current file is loaded first: one
    // that cannot be read is never replaced.
    void save(const TessalNotificationReadState& state) const;

private:
    std::filesystem::path fileURL_;
};

}  // namespace tessal
