#pragma once

// The user's whole list of scheduled tasks in scheduled-tasks.json: read in one piece,
// validated, and written in one piece (compact, keys sorted, 0600 in a 0700 folder).

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "TessalCore/Schedules/TessalScheduledTask.h"

namespace tessal {

class JsonFileStore;

class TessalScheduledTaskStore {
public:
    static constexpr std::size_t maximumTasks = 100;
    static constexpr std::size_t maximumBytes = 4'194'304;

    // Remembers the location; touches nothing on disk. Copies share one file store.
    explicit TessalScheduledTaskStore(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }

    // The tasks in file order; an empty list when there is no file. Throws
    // TessalScheduledTaskError (invalidStore for a link, a folder, another non-regular
    // item or a file over 4 MiB; unsupportedVersion; the tasks' own validation errors),
    // DecodingError with its key path, or FileError. Never changes anything on disk.
    std::vector<TessalScheduledTask> load() const;

    // Replaces the whole list. A current file that cannot be loaded is first set aside
    // under a name of its own (never replacing one set aside earlier), so a damaged file
    // neither blocks every later change nor is lost. Throws TessalScheduledTaskError
    // (invalidTask, invalidSchedule, invalidStore, storeUnavailable when the temporary
    // file cannot be created) or FileError; the previous file is then unchanged.
    void save(const std::vector<TessalScheduledTask>& tasks) const;

    // Where the last save set an unusable file aside.
    std::optional<std::filesystem::path> lastSetAside() const;

private:
    std::filesystem::path fileURL_;
    std::shared_ptr<JsonFileStore> store_;
};

}  // namespace tessal
