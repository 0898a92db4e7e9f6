#include "TessalCore/Schedules/TessalScheduledTaskStore.h"

#include <unordered_set>

#include "Platform/AtomicFile.h"
#include "Platform/JsonCoding.h"
#include "Platform/JsonFileStore.h"
#include "Platform/StoragePaths.h"
#include "Platform/ZonedCalendar.h"
#include "TessalCore/Schedules/TessalScheduledTaskError.h"

namespace tessal {
namespace {

constexpr std::int64_t kVersion = 1;

[[noreturn]] void fail(TessalScheduledTaskError::Kind kind) { throw TessalScheduledTaskError(kind); }

void validate(const std::vector<TessalScheduledTask>& tasks) {
    if (tasks.size() > TessalScheduledTaskStore::maximumTasks) fail(TessalScheduledTaskError::Kind::invalidStore);
    std::unordered_set<Uuid> ids;
    for (const auto& task : tasks) {
        if (!ids.insert(task.id).second) fail(TessalScheduledTaskError::Kind::invalidStore);
    }
    for (const auto& task : tasks) task.validated();
}

std::vector<TessalScheduledTask> decodeArchive(const Json& document) {
    json::requireObject(document);
    auto tasks = json::decodeArray<TessalScheduledTask>(json::requiredValue(document, "tasks"), "tasks");
    // The version is read after the tasks: another version whose tasks do not decode
    // reports the decoding error.
    if (json::requiredInt(document, "version") != kVersion) fail(TessalScheduledTaskError::Kind::unsupportedVersion);
    // A zone that this computer's time zone data does not know (a typing error, or data
    // older than the file's) is named with its task: the user has something to look for.
    for (const auto& task : tasks)
        if (!ZonedCalendar::named(task.schedule.timeZoneIdentifier))
            throw TessalScheduledTaskError::unknownTimeZone(task.definition.title, task.schedule.timeZoneIdentifier);
    validate(tasks);
    return tasks;
}

}  // namespace

TessalScheduledTaskStore::TessalScheduledTaskStore(std::filesystem::path fileURL)
    : fileURL_(std::move(fileURL)),
      store_(std::make_shared<JsonFileStore>(fileURL_, maximumBytes, JsonFileStore::Writer(json::writeCompactSorted))) {
    store_->setTemporaryPrefix(".scheduled-tasks-");
}

std::vector<TessalScheduledTask> TessalScheduledTaskStore::load() const {
    std::vector<TessalScheduledTask> tasks;
    try {
        store_->load([&](const Json& document) { tasks = decodeArchive(document); });
    } catch (const FileError& error) {
        switch (error.kind()) {
            case FileError::Kind::tooLarge:
            case FileError::Kind::symbolicLink:
            case FileError::Kind::notRegularFile:
                fail(TessalScheduledTaskError::Kind::invalidStore);
            case FileError::Kind::notFound:
            case FileError::Kind::io:
                break;
        }
        throw;
    }
    return tasks;
}

void TessalScheduledTaskStore::save(const std::vector<TessalScheduledTask>& tasks) const {
    validate(tasks);
    Json document = Json::object();
    document["tasks"] = json::encodeArray(tasks);
    document["version"] = kVersion;
    if (json::writeCompactSorted(document).size() > maximumBytes) fail(TessalScheduledTaskError::Kind::invalidStore);

    auto folder = fileURL_.parent_path();
    if (folder.empty()) folder = ".";
    try {
        StoragePaths::preparePrivateFolder(folder);
    } catch (const FileError& error) {
        if (error.kind() != FileError::Kind::io) fail(TessalScheduledTaskError::Kind::invalidStore);
        throw;
    }

    // A current file that does not load is not an error here: the file store sets it
    // aside before writing, so it stays on disk for the user.
    try {
        load();
    } catch (const std::exception&) {
    }
    try {
        store_->save(document);
    } catch (const AtomicWriteError& error) {
        if (error.step() != AtomicWriteError::Step::createTemporary) throw;
        fail(TessalScheduledTaskError::Kind::storeUnavailable);
    }
}

std::optional<std::filesystem::path> TessalScheduledTaskStore::lastSetAside() const { return store_->lastSetAside(); }

}  // namespace tessal
