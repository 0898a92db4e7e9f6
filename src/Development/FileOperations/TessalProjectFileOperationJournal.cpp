#include "Development/FileOperations/TessalProjectFileOperationJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <nlohmann/json.hpp>

#include "Development/Basics/DevelopmentError.h"
#include "Development/FileOperations/FileOperationText.h"
#include "Platform/AtomicFile.h"
#include "Platform/JsonCoding.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

constexpr const char* kLinkedFolder = "File-operation history directories must not contain symbolic links.";
constexpr const char* kOverAllowance = "The file-operation history exceeds its bounded storage allowance.";
constexpr const char* kUnsafe = "The file-operation history is unsafe or exceeds its storage allowance.";

struct stat linkStatusOrThrow(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw SafeFileError("Could not inspect \"" + path.string() + "\"", errno);
    return info;
}

}  // namespace

TessalProjectFileOperationJournal::TessalProjectFileOperationJournal(std::filesystem::path directoryURL,
                                                                     std::string rootPath)
    : directoryURL_(std::move(directoryURL)), rootPath_(std::move(rootPath)) {}

std::filesystem::path TessalProjectFileOperationJournal::fileOf(const Uuid& id) const {
    return directoryURL_ / (id.text() + ".json");
}

bool TessalProjectFileOperationJournal::prepareDirectory(bool create) const {
    std::vector<std::filesystem::path> missing;
    for (auto folder = directoryURL_; folder.has_relative_path(); folder = folder.parent_path()) {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0) {
            if (errno != ENOENT) throw SafeFileError("Could not inspect \"" + folder.string() + "\"", errno);
            missing.push_back(folder);
            continue;
        }
        if (!S_ISDIR(info.st_mode)) throw DevelopmentError(kLinkedFolder);
    }
    if (missing.empty()) return true;
    if (!create) return false;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            throw SafeFileError("Could not create the folder \"" + it->string() + "\"", errno);
        }
    }
    return true;
}

std::vector<std::string> TessalProjectFileOperationJournal::listEntries() const {
    std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(directoryURL_.c_str()), ::closedir);
    if (!folder) throw SafeFileError("Could not list \"" + directoryURL_.string() + "\"", errno);
    std::vector<std::string> names;
    while (true) {
        errno = 0;
        dirent* entry = ::readdir(folder.get());
        if (!entry) {
            if (errno != 0) throw SafeFileError("Could not list \"" + directoryURL_.string() + "\"", errno);
            break;
        }
        std::string name = entry->d_name;
        if (name.empty() || name.front() == '.') continue;
        names.push_back(std::move(name));
        // A folder far beyond the allowance is refused without reading all of it.
        if (names.size() > maximumEntries + 1) break;
    }
    return names;
}

std::uint64_t TessalProjectFileOperationJournal::historyBytes(const std::vector<std::string>& names) const {
    std::uint64_t total = 0;
    for (const auto& name : names) {
        auto info = linkStatusOrThrow(directoryURL_ / name);
        if (!S_ISREG(info.st_mode) || info.st_size < 0) throw DevelopmentError(kUnsafe);
        total += static_cast<std::uint64_t>(info.st_size);
        if (total > maximumTotalBytes) throw DevelopmentError(kUnsafe);
    }
    return total;
}

std::vector<TessalProjectFileJournalRecord> TessalProjectFileOperationJournal::records() const {
    if (!prepareDirectory(false)) return {};
    auto names = listEntries();
    if (names.size() > maximumEntries) throw DevelopmentError(kOverAllowance);
    historyBytes(names);
    std::vector<TessalProjectFileJournalRecord> result;
    for (const auto& name : names) {
        if (!text::endsWith(name, ".json")) continue;
        auto id = Uuid::parse(std::string_view(name).substr(0, name.size() - 5));
        if (!id) throw DevelopmentError("The file-operation history contains an invalid record.");
        result.push_back(load(*id));
    }
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return a.identity.operation.preparedAt < b.identity.operation.preparedAt;
    });
    return result;
}

TessalProjectFileJournalRecord TessalProjectFileOperationJournal::load(const Uuid& id) const {
    constexpr const char* kUnbounded = "File-operation history must be a bounded regular file, not a symbolic link.";
    auto path = fileOf(id);
    auto info = linkStatusOrThrow(path);
    if (!S_ISREG(info.st_mode) || info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maximumRecordBytes) {
        throw DevelopmentError(kUnbounded);
    }
    std::optional<std::string> bytes;
    try {
        bytes = atomic_file::read(path, maximumRecordBytes);
    } catch (const FileError& error) {
        if (error.kind() == FileError::Kind::tooLarge)
            throw DevelopmentError("The file-operation history record is oversized.");
        if (error.kind() == FileError::Kind::symbolicLink || error.kind() == FileError::Kind::notRegularFile) {
            throw DevelopmentError(kUnbounded);
        }
        throw;
    }
    if (!bytes) throw SafeFileError("Could not open \"" + path.string() + "\"", ENOENT);
    auto record = json::decode<TessalProjectFileJournalRecord>(json::parse(*bytes));
    if (!file_operation_text::equal(record.identity.rootPath, rootPath_) || record.identity.operation.id != id) {
        throw DevelopmentError("The file-operation history belongs to a different project or operation.");
    }
    TessalProjectFileJournalRecord::validate(record);
    return record;
}

void TessalProjectFileOperationJournal::save(const TessalProjectFileJournalRecord& record) const {
    if (!file_operation_text::equal(record.identity.rootPath, rootPath_)) {
        throw DevelopmentError("The file operation belongs to a different project.");
    }
    const std::string bytes = json::writeCompact(json::encode(record));
    if (bytes.size() > maximumRecordBytes) throw DevelopmentError(kOverAllowance);
    prepareDirectory(true);
    const Uuid& id = record.identity.operation.id;
    const std::string target = id.text() + ".json";
    auto names = listEntries();
    bool replacing = std::find(names.begin(), names.end(), target) != names.end();
    if (replacing) {
        // An existing record that cannot be read is never overwritten.
        load(id);
    } else if (names.size() >= maximumEntries) {
        throw DevelopmentError("The file-operation history is full. No item was changed.");
    }
    std::erase(names, target);
    if (historyBytes(names) + bytes.size() > maximumTotalBytes) {
        throw DevelopmentError("The file-operation history is full. No new operation can start.");
    }
    auto path = directoryURL_ / target;
    atomic_file::write(path, bytes);
    if (::chmod(path.c_str(), 0600) != 0) throw SafeFileError("Could not protect \"" + path.string() + "\"", errno);
}

std::vector<Uuid> TessalProjectFileOperationJournal::prune(const std::set<Uuid>& referenced, std::size_t maximumRecords,
                                                           std::uint64_t maximumBytes) const {
    if (!prepareDirectory(false)) return {};
    auto names = listEntries();
    std::size_t count = names.size();
    std::uint64_t total = historyBytes(names);
    if (count <= maximumRecords && total <= maximumBytes) return {};
    auto folder = safe_file::openDirectory(directoryURL_);
    std::vector<Uuid> removed;
    for (const auto& record : records()) {
        if (count <= maximumRecords && total <= maximumBytes) break;
        const Uuid& id = record.identity.operation.id;
        if (record.isUnresolved() || referenced.count(id)) continue;
        const std::string name = id.text() + ".json";
        auto info = safe_file::statAt(folder.get(), name);
        if (!info) continue;
        safe_file::unlinkAt(folder.get(), name);
        --count;
        total -= std::min<std::uint64_t>(total, static_cast<std::uint64_t>(info->st_size));
        removed.push_back(id);
    }
    if (!removed.empty()) safe_file::synchronize(folder.get());
    return removed;
}

}  // namespace tessal
