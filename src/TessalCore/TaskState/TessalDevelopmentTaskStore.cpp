/*
 * Keeps development task checkpoints on disk, one JSON file per task id in a folder bound to one
 * project. Saving validates and encodes the record, makes the folder, proves that any file already
 * there is this task's own checkpoint, and then writes; loading runs the same folder check, a size
 * limit, decoding and validation. The bytes of the last save stay in memory, so the next save of
 * that task can compare the file instead of decoding it. On top of loading stand the listings, the
 * removal of an unchanged fork, the scan for pending file operations and the merging of earlier
 * checkpoints into one task to continue.
 */
#include "TessalCore/TaskState/TessalDevelopmentTaskStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "ModelDomain/Development/DevelopmentAgentError.h"
#include "ModelDomain/Development/TessalDevelopmentTaskLimits.h"
#include "Platform/AtomicFile.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "TessalCore/TaskState/TessalDevelopmentTaskStateError.h"
#include "TessalCore/Tools/TessalDevelopmentTaskText.h"

namespace tessal {
namespace {

namespace Limits = TessalDevelopmentTaskLimits;
namespace Text = TessalDevelopmentTaskText;

constexpr const char* kLinkedFolder = "Task history directories must not contain symbolic links.";
constexpr const char* kBoundedFile = "Task history must be a bounded regular file, not a symbolic link.";

[[noreturn]] void refuseStore(const char* message) { throw TessalDevelopmentTaskStateError(message); }

// The item's own status; nothing when it or a level above it does not exist.
std::optional<struct stat> itemStatus(const std::filesystem::path& path) {
    struct stat info {};
    // A link is reported as a link and not as its target, which is what lets callers refuse linked
    // folders and files by their mode.
    if (::lstat(path.c_str(), &info) == 0) return info;
    // ENOTDIR means that a level above is not a folder. For /a/b/c with a plain file at /a/b, the
    // item counts as absent here, and prepareDirectory then meets /a/b itself and refuses it.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw SafeFileError("Could not inspect " + path.string(), errno);
}

// Visible entry names of a folder, in the order the file system lists them.
std::vector<std::string> visibleEntries(const std::filesystem::path& folder) {
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) throw SafeFileError("Could not list " + folder.string(), errno);
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        // Names with a leading dot are skipped, which also drops "." and "..", and they do not
        // count towards the limit.
        if (name.empty() || name.front() == '.') continue;
        names.push_back(std::move(name));
        // Stops at one name over the limit, so an overfull folder is not read to its end. The
        // refusal waits until the directory is closed.
        if (names.size() > TessalDevelopmentTaskStore::maximumEntries) break;
    }
    ::closedir(directory);
    if (names.size() > TessalDevelopmentTaskStore::maximumEntries) {
        refuseStore("The task history contains too many records to inspect safely.");
    }
    return names;
}

// Tells whether two records with the same update time can be merged in either order. Status, plan,
// guidance, summary and decisions must match; a plan step counts by its status and title, and file
// or check progress is not compared.
bool agree(const TessalDevelopmentTaskState& lhs, const TessalDevelopmentTaskState& rhs) {
    auto guidance = [](const TessalDevelopmentTaskState& state) {
        std::vector<std::string> entries;
        for (const auto& entry : state.progress.context.guidance) {
            // Bare requests to continue carry no instruction, so a record that has one more of
            // them still agrees with the other.
            if (!TessalDevelopmentContinuationContext::isContinuationRequest(entry)) entries.push_back(entry);
        }
        return entries;
    };
    auto equalLists = [](const std::vector<std::string>& a, const std::vector<std::string>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](const std::string& x, const std::string& y) { return Text::equal(x, y); });
    };
    bool samePlan =
        std::equal(lhs.plan.begin(), lhs.plan.end(), rhs.plan.begin(), rhs.plan.end(),
                   [](const auto& a, const auto& b) { return a.status == b.status && Text::equal(a.title, b.title); });
    return lhs.lifecycle.status == rhs.lifecycle.status && samePlan && equalLists(guidance(lhs), guidance(rhs)) &&
           Text::equal(lhs.progress.context.summary, rhs.progress.context.summary) &&
           equalLists(lhs.progress.context.decisions, rhs.progress.context.decisions);
}

}  // namespace

// Both paths must be absolute and the folder may not be the root; a refusal throws, so no store
// exists with other paths.
TessalDevelopmentTaskStore::TessalDevelopmentTaskStore(const std::filesystem::path& directoryURL,
                                                       std::string projectPath)
    : projectPath_(std::move(projectPath)) {
    const std::string folder = directoryURL.string();
    if (folder.empty() || folder.front() != '/' || directoryURL.lexically_normal() == "/" || projectPath_.empty() ||
        projectPath_.front() != '/' || !Text::isValid(projectPath_, 4096, false)) {
        refuseStore("Choose a specific local task checkpoint directory and project.");
    }
    directoryURL_ = directoryURL.lexically_normal();
    // A trailing slash survives normalization as an empty file name: "/a/b/" becomes "/a/b" here,
    // so the walk up the parents starts at the folder itself.
    if (directoryURL_.has_filename() == false && directoryURL_ != "/") directoryURL_ = directoryURL_.parent_path();
}

std::filesystem::path TessalDevelopmentTaskStore::fileURL(const Uuid& id) const {
    return directoryURL_ / (id.text() + ".json");
}

// Checks each level from the folder up to the root and returns whether the folder stands. With
// `create` false a missing level gives false and changes nothing; an existing level that is not a
// real folder throws in both modes.
bool TessalDevelopmentTaskStore::prepareDirectory(bool create) const {
    if (directoryURL_ == "/") return true;
    std::vector<std::filesystem::path> missing;
    for (auto level = directoryURL_; level != "/" && !level.empty(); level = level.parent_path()) {
        auto status = itemStatus(level);
        if (!status) {
            missing.push_back(level);
            // The walk goes on above a missing level, because a link higher up must be refused
            // before anything is created below it.
            continue;
        }
        if (!S_ISDIR(status->st_mode)) refuseStore(kLinkedFolder);
    }
    if (missing.empty()) return true;
    if (!create) return false;
    // Missing levels were gathered deepest first, and a parent must exist before its child. If
    // only /a exists, /a/b/c yields the list /a/b/c, /a/b, and is made in reverse.
    for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
        if (::mkdir(level->c_str(), 0700) != 0)
            throw SafeFileError("Could not create the folder " + level->string(), errno);
    }
    return true;
}

// Returns nothing when the folder or file is absent; a file that exists but fails a check throws,
// so callers can tell "no task" from "unusable task".
std::optional<TessalDevelopmentTaskState> TessalDevelopmentTaskStore::load(const Uuid& id) const {
    if (!prepareDirectory(false)) return std::nullopt;
    const auto file = fileURL(id);
    auto status = itemStatus(file);
    if (!status) return std::nullopt;
    // Tested before the file is opened; the read below is bounded again, since the file can grow
    // or be replaced in between.
    if (!S_ISREG(status->st_mode) || static_cast<std::uint64_t>(status->st_size) > Limits::maximumStoredBytes) {
        refuseStore(kBoundedFile);
    }
    // Kept by the thread from load to load, as the decoder's buffers are.
    thread_local std::string readBuffer;
    std::optional<std::size_t> size;
    try {
        size = atomic_file::read(file, Limits::maximumStoredBytes, readBuffer, 0);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge) refuseStore("The saved task checkpoint is oversized.");
        if (error.kind() == FileError::Kind::io) throw;
        refuseStore(kBoundedFile);
    }
    // The file can also vanish after its status was taken, which counts as absent.
    if (!size) return std::nullopt;
    // The buffer is reused and may be longer than this file, so the decoder gets just the bytes of
    // this read.
    auto archive = TessalDevelopmentTaskArchive::decode(std::string_view(readBuffer).substr(0, *size));
    // The id inside must match the name asked for, so a checkpoint copied under another task's
    // name is refused.
    if (archive.schemaVersion != TessalDevelopmentTaskArchive::currentSchemaVersion || archive.task.id() != id) {
        refuseStore("The saved task checkpoint has an invalid version or identity.");
    }
    // Decoding checks types and enumeration texts alone; the limits and the project are checked
    // here.
    archive.task.validate(projectPath_);
    return std::move(archive.task);
}

// The shared first half of both saves. Validation and the size limit come before the first change
// on disk, so a refused record leaves even the folder uncreated.
void TessalDevelopmentTaskStore::encodeForSave(const TessalDevelopmentTaskState& state, std::string& bytes) const {
    state.validate(projectPath_);
    bytes.clear();
    TessalDevelopmentTaskArchive::encode(state, bytes);
    if (bytes.size() > Limits::maximumStoredBytes)
        refuseStore("The task checkpoint exceeds its bounded storage allowance.");
    prepareDirectory(true);
    // Whatever stands there must read back as this project's checkpoint of this task.
    if (!holdsLastWrite(state.id())) (void)load(state.id());
    // Runs after the checks and before the write, so an exception from it leaves the existing
    // checkpoint in place.
    if (beforeWrite) beforeWrite(bytes);
}

// False means "not proven", not "changed": the caller then loads the file in full. One write is
// remembered, so saving two tasks in turn through one store takes the full path each time.
bool TessalDevelopmentTaskStore::holdsLastWrite(const Uuid& id) const {
    if (!lastWrite_ || lastWrite_->first != id) return false;
    // The file is compared piece by piece with the bytes kept from the write: the answer
    // of reading it whole, without a buffer of its size. Any failure reads it in full.
    const std::string& written = lastWrite_->second;
    FileDescriptor opened;
    try {
        // O_NONBLOCK keeps the open from waiting if a pipe stands at that name; the mode check
        // below then rejects it.
        opened = safe_file::openAt(AT_FDCWD, fileURL(id).string(), O_RDONLY | O_NONBLOCK);
    } catch (const SafeFileError&) {
        return false;
    }
    const int file = opened.get();
    struct stat info {};
    bool same = ::fstat(file, &info) == 0 && S_ISREG(info.st_mode) &&
                static_cast<std::uint64_t>(info.st_size) == written.size();
    std::size_t compared = 0;
    char piece[16 * 1024];
    while (same) {
        const ssize_t count = ::read(file, piece, sizeof piece);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            same = false;
        } else if (count == 0) {
            break;
        } else {
            const auto size = static_cast<std::size_t>(count);
            // The size test comes first so that memcmp stays inside the kept bytes if the file
            // grows during the loop. For 40000 bytes read in full pieces, the counts are 16384,
            // 16384 and 7232, and a read of 0 ends it.
            same = size <= written.size() - compared && std::memcmp(piece, written.data() + compared, size) == 0;
            compared += size;
        }
    }
    // Catches a file that became shorter after its size was taken.
    return same && compared == written.size();
}

// Replaces the task's checkpoint. Two buffers change places from save to save, one holding the
// last written bytes and one being filled, so the method changes the store although it is const.
void TessalDevelopmentTaskStore::save(const TessalDevelopmentTaskState& state) const {
    std::string bytes = std::move(spare_);
    encodeForSave(state, bytes);
    // The bytes written before become the next save's buffer.
    if (lastWrite_) spare_ = std::move(lastWrite_->second);
    // Forgotten before the write, so that if the write or chmod throws, the next save does not
    // rely on bytes that may not be in the file.
    lastWrite_.reset();
    atomic_file::write(fileURL(state.id()), bytes);
    if (::chmod(fileURL(state.id()).c_str(), 0600) != 0) throw SafeFileError("Could not protect the checkpoint", errno);
    lastWrite_.emplace(state.id(), std::move(bytes));
}

// Saves a task that must not have a checkpoint yet. The kept bytes are not updated, so the first
// later save of this task reads the file back in full.
void TessalDevelopmentTaskStore::saveNew(const TessalDevelopmentTaskState& state,
                                         const std::string& existsMessage) const {
    state.validate(projectPath_);
    if (load(state.id())) throw DevelopmentAgentError::invalidTool(existsMessage);
    std::string bytes;
    encodeForSave(state, bytes);
    FileDescriptor folder = safe_file::openDirectory(directoryURL_);
    const std::string name = state.id().text() + ".json";
    bool created = false;
    try {
        created = atomic_file::createAt(folder.get(), name, bytes);
    } catch (const AtomicWriteError& error) {
        throw SafeFileError("Could not save the checkpoint \"" + name + "\"", error.code());
    }
    // Another writer can create the file after the load above found none; the creation itself
    // decides, and both cases give the same message.
    if (!created) throw DevelopmentAgentError::invalidTool(existsMessage);
}

// Loads every checkpoint in listing order, not by date. Other names are passed over, but a file
// with a proper name that fails to load ends the whole listing with its error.
std::vector<TessalDevelopmentTaskState> TessalDevelopmentTaskStore::taskRecords() const {
    if (!prepareDirectory(false)) return {};
    std::vector<TessalDevelopmentTaskState> records;
    for (const auto& name : visibleEntries(directoryURL_)) {
        const std::filesystem::path entry(name);
        if (entry.extension() != ".json") continue;
        task::checkCancellation();
        auto id = Uuid::parse(entry.stem().string());
        if (!id) continue;
        if (auto record = load(*id)) records.push_back(std::move(*record));
    }
    return records;
}

// Interrupted, stopped and failed tasks stay in the list along with running ones.
std::vector<TessalDevelopmentTaskState> TessalDevelopmentTaskStore::unfinishedTasks() const {
    auto records = taskRecords();
    std::erase_if(records,
                  [](const auto& record) { return record.lifecycle.status == TessalDevelopmentTaskStatus::completed; });
    return records;
}

// Deletes the checkpoint if it still equals `state` in full, so work recorded in the fork since
// then is kept. An absent file counts as done.
void TessalDevelopmentTaskStore::removeCreatedFork(const TessalDevelopmentTaskState& state) const {
    auto stored = load(state.id());
    if (!stored) return;
    if (!(*stored == state)) refuseStore("The forked checkpoint changed; it was preserved for review.");
    if (::unlink(fileURL(state.id()).c_str()) != 0) throw SafeFileError("Could not remove the checkpoint", errno);
}

std::vector<TessalDevelopmentTaskState> TessalDevelopmentTaskStore::orderedContinuationRecords(
    std::vector<TessalDevelopmentTaskState> records) {
    // Oldest first, as the merge expects; the id text breaks ties, so the result does not depend
    // on the order of the input.
    std::stable_sort(records.begin(), records.end(), [](const auto& lhs, const auto& rhs) {
        if (lhs.lifecycle.updatedAt != rhs.lifecycle.updatedAt)
            return lhs.lifecycle.updatedAt < rhs.lifecycle.updatedAt;
        return lhs.id().text() < rhs.id().text();
    });
    // Sorting puts equal times side by side, so neighbours suffice. With times 10, 20 and 20, the
    // second and third are compared and the first is not.
    for (std::size_t index = 1; index < records.size(); ++index) {
        const auto& previous = records[index - 1];
        const auto& next = records[index];
        if (previous.lifecycle.updatedAt == next.lifecycle.updatedAt && !agree(previous, next)) {
            refuseStore(
                "The continuation checkpoints disagree without a reliable update order. Review the saved tasks first.");
        }
    }
    return records;
}

// Builds one task from the checkpoints that the context names. The identity comes from the record
// that states the real goal, the latest state from the newest record, and these can be two
// different records. Nothing is returned when none of the ids has a checkpoint.
std::optional<TessalDevelopmentTaskState> TessalDevelopmentTaskStore::verifiedTask(
    const TessalDevelopmentContinuationContext& context, bool requireUnfinished) const {
    const auto& validated = context.validated();
    std::vector<TessalDevelopmentTaskState> collected;
    std::set<Uuid> seen;
    for (const auto& id : validated.priorResponseIDs) {
        // A repeated id would otherwise put the same record into the merge twice.
        if (!seen.insert(id).second) continue;
        task::checkCancellation();
        if (auto record = load(id)) collected.push_back(std::move(*record));
    }
    if (collected.empty()) return std::nullopt;
    const std::string goal = Text::trimmed(validated.originalGoal);
    const TessalDevelopmentTaskState* candidate = nullptr;
    for (const auto& record : collected) {
        // A record whose goal is a bare request to continue says nothing about the task, so it
        // neither conflicts with the goal nor gives the identity.
        if (TessalDevelopmentContinuationContext::isContinuationRequest(record.identity.originalGoal)) continue;
        if (!Text::equal(record.identity.originalGoal, goal)) {
            throw DevelopmentAgentError::invalidTool(
                "The verified continuation history contains different original tasks. Name the task to continue.");
        }
        if (!candidate) candidate = &record;
    }
    // With bare requests alone, the last one named by the context lends its id and start time; the
    // goal still comes from the context.
    if (!candidate) candidate = &collected.back();
    // Passed as a copy, because `candidate` points into `collected` and is read again below.
    const auto ordered = orderedContinuationRecords(collected);
    const auto& latest = ordered.back();
    if (requireUnfinished && latest.lifecycle.status == TessalDevelopmentTaskStatus::completed) {
        throw DevelopmentAgentError::invalidTool(
            "The referenced task is already complete. Describe the additional work before starting it again.");
    }
    TessalDevelopmentTaskIdentity identity{candidate->id(), projectPath_, goal, candidate->identity.startedAt};
    auto task = TessalDevelopmentTaskState::continuing(identity, ordered);
    // A caller that accepts finished tasks gets the newest record's own status and detail in place
    // of those set by the merge.
    if (!requireUnfinished) {
        task.lifecycle.status = latest.lifecycle.status;
        task.lifecycle.detail =
            latest.lifecycle.detail
                ? std::optional<std::string>(Text::prefix(*latest.lifecycle.detail, Limits::maximumSummaryBytes))
                : std::nullopt;
        task.touch();
    }
    return task;
}

// Gathers the ids of file operations still marked pending across all task folders below the given
// one. The outer store is used for its path checks and listing; each subfolder named by a UUID is
// then read as a store of its own, and one unreadable checkpoint there ends the scan with an
// error.
std::set<Uuid> TessalDevelopmentTaskStore::pendingFileOperationIDs(const std::filesystem::path& taskStateDirectoryURL,
                                                                   const std::string& projectPath) {
    TessalDevelopmentTaskStore root(taskStateDirectoryURL, projectPath);
    std::set<Uuid> pending;
    if (!root.prepareDirectory(false)) return pending;
    for (const auto& name : visibleEntries(root.directoryURL_)) {
        const auto folder = root.directoryURL_ / name;
        auto status = itemStatus(folder);
        if (!status) continue;
        // Comes before the name test, so a link is refused whatever it is called, while plain
        // files and other folders are passed over.
        if (S_ISLNK(status->st_mode)) refuseStore(kLinkedFolder);
        if (!S_ISDIR(status->st_mode) || !Uuid::parse(name)) continue;
        for (const auto& record : TessalDevelopmentTaskStore(folder, projectPath).taskRecords()) {
            for (const auto& intent : record.progress.fileEvidence.intents) {
                if (intent.disposition == TessalDevelopmentFileOperationDisposition::pending) pending.insert(intent.id);
            }
        }
    }
    return pending;
}

}  // namespace tessal
