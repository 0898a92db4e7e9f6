#pragma once

// One JSON document kept in one file of a private folder, the way every store keeps its
// records: reads capped while reading and never through a link, a file that cannot be
// used set aside under a name of its own rather than overwritten, and atomic writes
// (0600 in 0700).
// For a whole file that is not one JSON document use AtomicFile.h; for the small
// settings, UserDefaults.h.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"

namespace tessal {

// Safe to use from any thread: the loads and saves of one store run one at a time, so
// that a save never sets aside a document that another save has just written. Other
// stores and processes over the same file see the old or the new document, never a
// mix, because every save replaces the file with one rename.
class JsonFileStore {
public:
    // `file` is created on the first save, its folder 0700 when missing (an existing
    // folder keeps its permissions). Files larger than `maximumBytes` are refused;
    // `style` lays out the saved documents.
    JsonFileStore(std::filesystem::path file, std::size_t maximumBytes, json::PrettyStyle style);
    // The same with the store's own writer (json::writeCompactSorted, say).
    using Writer = std::function<std::string(const Json&)>;
    JsonFileStore(std::filesystem::path file, std::size_t maximumBytes, Writer writer);

    // Names the temporary files of saves `prefix`, a fresh UUID and ".tmp" (by default
    // "." and the file's name and "."). Set before the store is shared.
    void setTemporaryPrefix(std::string prefix) { temporaryPrefix_ = std::move(prefix); }

    const std::filesystem::path& file() const { return file_; }
    std::size_t maximumBytes() const { return maximumBytes_; }
    // Where a file that could not be used is kept: the file's name plus ".unreadable",
    // or, when that name is taken, plus ".unreadable-2", "-3" and so on, so that an
    // earlier file set aside is never replaced.
    std::filesystem::path unreadableFile(int attempt = 1) const;
    // Where the last save set the file aside; none when it set nothing aside.
    std::optional<std::filesystem::path> lastSetAside() const;

    // Reads and parses the file and hands the document to `decode`; false, without
    // calling it, when there is no file. Throws FileError (tooLarge, symbolicLink,
    // notRegularFile, io), DecodingError for text that is not JSON, or what `decode`
    // throws; the file is then left as it is, and the next save first moves it to the
    // first free unreadableFile() name. `decode` runs under the store's lock and must not
    // use the store.
    bool load(const std::function<void(const Json&)>& decode);

    // Writes `document` with the store's writer through a temporary file in the same
    // folder, fsyncs it and renames it over the file (0600). Throws FileError and the
    // writer's errors; the old file then stays where it was (or where it was set aside).
    void save(const Json& document);

private:
    void setAside();

    std::filesystem::path file_;
    std::size_t maximumBytes_;
    Writer writer_;
    mutable std::mutex mutex_;
    bool setAsideOnSave_ = false;  // the last load could not use the file
    std::optional<std::filesystem::path> lastSetAside_;
    std::optional<std::string> temporaryPrefix_;
};

}  // namespace tessal
