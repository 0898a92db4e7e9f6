#include "Development/Workspace/DevelopmentWorkspace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Commands/CommandPolicy.h"
#include "Development/FileOperations/TessalProjectFileOperations.h"
#include "Development/Workspace/DevelopmentChangeHistory.h"
#include "Development/Workspace/UnifiedDiff.h"
#include "Platform/Crypto.h"
#include "Platform/StoragePaths.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

constexpr const char* kTruncationNotice = "[Excerpt truncated. Read the full file before replacing it.]";

bool isSymbolicLinkAt(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Created 0700 with its parents, or set to 0700; never a link. Throws FileError.
void createPrivateFolder(const std::filesystem::path& folder) { StoragePaths::preparePrivateFolder(folder); }

}  // namespace

DevelopmentWorkspace::DevelopmentWorkspace(const std::filesystem::path& givenURL, FileOperationReferences references)
    : folder_(givenURL), references_(std::move(references)) {
    auto storageRoot = StoragePaths::storageRoot();
    auto projects = storageRoot / "DevelopmentProjects";
    auto project = projects / hash(rootURL().string());
    storage_ = storageRoot / "DevelopmentRuns" / Uuid::random().text();
    journalURL_ = project / "changes.json";
    taskStateDirectoryURL_ = project / "TaskStates";

    createPrivateFolder(storage_);
    for (const auto& folder : {projects, project}) {
        if (isSymbolicLinkAt(folder)) throw DevelopmentError("Project history storage must not be a symbolic link.");
        createPrivateFolder(folder);
    }
    history_ = DevelopmentChangeHistory::open(rootURL().string(), journalURL_);
    fileOperations_ = std::make_unique<TessalProjectFileOperations>(
        rootURL(), project / "FileOperations", [](std::string_view component) { return allowedComponent(component); });
    reconcileFileOperationChanges();
    pruneFileOperations();
}

DevelopmentWorkspace::~DevelopmentWorkspace() = default;

std::string DevelopmentWorkspace::hash(std::string_view bytes) { return crypto::sha256Hex(bytes); }

bool DevelopmentWorkspace::allowedComponent(std::string_view component) {
    return ProjectPathPolicy::allowedComponent(component);
}

std::string DevelopmentWorkspace::utf8Prefix(std::string_view bytes, std::size_t cap) {
    return ProjectFiles::utf8Prefix(bytes, cap);
}

std::string DevelopmentWorkspace::diff(const std::string& path, const std::optional<std::string>& before,
                                       const std::string& after) {
    return unifiedDiff(path, before, after);
}

std::pair<FileDescriptor, std::string> DevelopmentWorkspace::parentDescriptor(const std::string& path, bool create) {
    auto parent = folder_.parentDescriptor(path, create);
    return {std::move(parent.folder), std::move(parent.name)};
}

std::optional<std::string> DevelopmentWorkspace::readData(const std::string& path) { return files_.readData(path); }

void DevelopmentWorkspace::atomicWrite(const std::string& path, std::string_view data) {
    files_.atomicWrite(path, data);
}

std::vector<DevelopmentFile> DevelopmentWorkspace::listFiles(std::int64_t limit, ListedNames names) {
    return search_.listFiles(limit, names);
}

void DevelopmentWorkspace::beginTaskReadScope() {
    reads_.beginScope();
    if (fileOperations_) fileOperations_->clearPrepared();
}

std::string DevelopmentWorkspace::readFile(const std::string& path, std::int64_t maxBytes, bool forEditing) {
    // A read that is still under way when a new task begins does not count in it.
    auto scope = reads_.scope();
    auto bytes = files_.readData(path);
    if (!bytes) throw DevelopmentError("The file does not exist: " + path);
    if (bytes->find('\0') != std::string::npos || !text::isValidUtf8(*bytes)) {
        throw DevelopmentError("This file is not supported UTF-8 source text.");
    }
    auto cap =
        static_cast<std::size_t>(std::clamp<std::int64_t>(maxBytes, 1, static_cast<std::int64_t>(maximumFileBytes)));
    bool excerpt = bytes->size() > cap;
    std::string prefix = excerpt ? utf8Prefix(*bytes, cap) : *bytes;
    if (forEditing) reads_.recordRead(scope, path, hash(*bytes), prefix, !excerpt);
    if (excerpt) return prefix + "\n" + kTruncationNotice;
    return std::move(*bytes);
}

std::string DevelopmentWorkspace::search(const std::string& query, std::int64_t limit) {
    return search_.search(query, limit);
}

bool DevelopmentWorkspace::fileMatches(const std::string& path, const std::string& content) {
    task::checkCancellation();
    auto bytes = files_.readData(path);
    return bytes && *bytes == content;
}

bool DevelopmentWorkspace::fileMatchesRecordedHash(const std::string& path, const std::string& contentHash) {
    task::checkCancellation();
    auto bytes = files_.readData(path);
    return bytes && hash(*bytes) == contentHash;
}

std::vector<DevelopmentChange> DevelopmentWorkspace::changes() const { return history_->changes(); }

std::optional<std::string> DevelopmentWorkspace::approvalRequirement(const std::string& command) {
    return CommandPolicy::approvalRequirement(command);
}

void DevelopmentWorkspace::validateCommand(const std::string& command) {
    CommandPolicy::validate(CommandPolicy::arguments(command));
}

bool DevelopmentWorkspace::isGitInspectionCommand(const std::string& command) {
    return CommandPolicy::isGitInspectionCommand(command);
}

}  // namespace tessal
