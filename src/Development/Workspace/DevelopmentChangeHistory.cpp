#include "Development/Workspace/DevelopmentChangeHistory.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Basics/ProjectPathPolicy.h"
#include "Development/Workspace/ProjectFiles.h"
#include "Development/Workspace/UnifiedDiff.h"
#include "Platform/AtomicFile.h"
#include "Platform/Crypto.h"
#include "Platform/Immortal.h"

namespace tessal {
namespace {

constexpr const char* kLinkMessage = "Project history must not be a symbolic link.";

std::mutex registryMutex;
std::map<std::string, std::weak_ptr<DevelopmentChangeHistory>>& registry() {
    static auto& entries = immortal<std::map<std::string, std::weak_ptr<DevelopmentChangeHistory>>>();
    return entries;
}

bool isSymbolicLink(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool acceptableEntry(const DevelopmentChange& change) {
    if (!ProjectPathPolicy::allowedPath(change.path)) return false;
    if (change.after.size() > ProjectFiles::maximumFileBytes) return false;
    if (change.before && change.before->size() > ProjectFiles::maximumFileBytes) return false;
    return true;
}

void setPrivatePermissions(const std::filesystem::path& path) {
    if (::chmod(path.c_str(), 0600) != 0) {
        throw FileError(FileError::Kind::io,
                        "cannot set permissions of " + path.string() + ": " + std::strerror(errno));
    }
}

Json document(const std::string& rootPath, const std::vector<DevelopmentChange>& changes) {
    Json document = Json::object();
    document["changes"] = changes;
    document["rootPath"] = rootPath;
    document["schemaVersion"] = 1;
    return document;
}

}  // namespace

// The history holds whole project files, so its file has no cap of its own beyond
// what the entries' size rule allows.
DevelopmentChangeHistory::DevelopmentChangeHistory(std::string rootPath, std::filesystem::path journalPath)
    : rootPath_(std::move(rootPath)),
      journalPath_(std::move(journalPath)),
      file_(journalPath_, std::numeric_limits<std::size_t>::max() / 2, json::PrettyStyle::plain) {}

std::shared_ptr<DevelopmentChangeHistory> DevelopmentChangeHistory::open(const std::string& rootPath,
                                                                         const std::filesystem::path& journalPath) {
    const std::string key = journalPath.string();
    // The file's rootPath is fixed by the project key, so a live history matches.
    auto live = [&]() -> std::shared_ptr<DevelopmentChangeHistory> {
        auto it = registry().find(key);
        if (it == registry().end()) return nullptr;
        auto existing = it->second.lock();
        return existing && existing->rootPath_ == rootPath ? existing : nullptr;
    };
    {
        std::lock_guard lock(registryMutex);
        if (auto existing = live()) return existing;
    }
    // Loaded without the registry lock; when another opening of the same project won
    // the race meanwhile, its history is the one to share.
    std::shared_ptr<DevelopmentChangeHistory> history(new DevelopmentChangeHistory(rootPath, journalPath));
    history->load();
    std::lock_guard lock(registryMutex);
    if (auto existing = live()) return existing;
    auto& entries = registry();
    entries[key] = history;
    // Forget histories nobody holds any more.
    for (auto it = entries.begin(); it != entries.end();) {
        it = it->second.expired() ? entries.erase(it) : std::next(it);
    }
    return history;
}

void DevelopmentChangeHistory::load() {
    if (isSymbolicLink(journalPath_)) throw DevelopmentError(kLinkMessage);
    std::int64_t version = 0;
    std::string root;
    std::vector<DevelopmentChange> entries;
    bool found = file_.load([&](const Json& document) {
        json::requireObject(document);
        version = json::requiredInt(document, "schemaVersion");
        root = json::requiredString(document, "rootPath");
        const Json& list = json::requireArray(json::requiredValue(document, "changes"), "changes");
        entries.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            try {
                entries.push_back(list[i].get<DevelopmentChange>());
            } catch (const DecodingError& error) {
                throw DecodingError(json::childPath(json::indexPath("changes", i), error.path()), error.reason());
            }
        }
    });
    if (!found) return;
    std::set<std::string> paths;
    bool duplicate = false;
    for (const auto& entry : entries) duplicate |= !paths.insert(entry.path).second;
    if (version != 1 || root != rootPath_ || duplicate) {
        throw DevelopmentError(
            "Project history has an invalid version, root or duplicate file paths. The existing history was "
            "preserved.");
    }
    std::map<std::string, DevelopmentChange> pending;
    std::map<std::string, std::string> hashes;
    for (auto& entry : entries) {
        if (!acceptableEntry(entry)) {
            throw DevelopmentError(
                "Project history contains an unsafe file path or oversized source file. The existing history was "
                "preserved.");
        }
        hashes[entry.path] = crypto::sha256Hex(entry.after);
        std::string path = entry.path;
        pending.emplace(std::move(path), std::move(entry));
    }
    setPrivatePermissions(journalPath_);
    pending_ = std::move(pending);
    writtenHashes_ = std::move(hashes);
}

std::vector<DevelopmentChange> DevelopmentChangeHistory::changes() const {
    std::lock_guard lock(mutex_);
    std::vector<DevelopmentChange> result;
    result.reserve(pending_.size());
    for (const auto& [path, change] : pending_) result.push_back(change);
    return result;
}

std::optional<DevelopmentChange> DevelopmentChangeHistory::change(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(path);
    if (it == pending_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> DevelopmentChangeHistory::writtenHash(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = writtenHashes_.find(path);
    if (it == writtenHashes_.end()) return std::nullopt;
    return it->second;
}

DevelopmentChange DevelopmentChangeHistory::recordWrite(const std::string& path,
                                                        const std::optional<std::string>& beforeIfNew,
                                                        const std::string& after) {
    auto afterHash = crypto::sha256Hex(after);
    std::lock_guard lock(mutex_);
    DevelopmentChange change;
    if (auto it = pending_.find(path); it != pending_.end()) {
        change.id = it->second.id;
        change.before = it->second.before;
    } else {
        change.id = Uuid::random();
        change.before = beforeIfNew;
    }
    change.path = path;
    change.after = after;
    change.unifiedDiff = unifiedDiff(path, change.before, after);
    pending_[path] = change;
    writtenHashes_[path] = afterHash;
    persistLocked();
    return change;
}

void DevelopmentChangeHistory::remove(const std::string& path, const Uuid& id) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(path);
    if (it != pending_.end() && it->second.id == id) {
        pending_.erase(it);
        writtenHashes_.erase(path);
    }
    persistLocked();
}

bool DevelopmentChangeHistory::reconcile(const Reconciliation& reconcile) {
    std::lock_guard lock(mutex_);
    std::vector<DevelopmentChange> current;
    current.reserve(pending_.size());
    for (const auto& [path, change] : pending_) current.push_back(change);
    auto replacement = reconcile(current);
    if (!replacement) return false;
    std::map<std::string, DevelopmentChange> pending;
    std::map<std::string, std::string> hashes;
    for (auto& change : *replacement) {
        hashes[change.path] = crypto::sha256Hex(change.after);
        std::string path = change.path;
        pending[std::move(path)] = std::move(change);
    }
    pending_ = std::move(pending);
    writtenHashes_ = std::move(hashes);
    persistLocked();
    return true;
}

// Saved under the lock so that the file always ends up with the latest history; it is
// the application's own regular file, written through a new temporary file, so nothing
// outside can make the write wait.
void DevelopmentChangeHistory::persistLocked() const {
    if (isSymbolicLink(journalPath_)) throw DevelopmentError(kLinkMessage);
    std::vector<DevelopmentChange> list;
    list.reserve(pending_.size());
    for (const auto& [path, change] : pending_) list.push_back(change);
    file_.save(document(rootPath_, list));
}

std::string DevelopmentChangeHistory::encode(const std::string& rootPath,
                                             const std::vector<DevelopmentChange>& changes) {
    return json::writePrettySorted(document(rootPath, changes), json::PrettyStyle::plain);
}

}  // namespace tessal
