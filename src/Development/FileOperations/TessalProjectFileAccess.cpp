/*
 * Inspects, moves and stages project items through folder descriptors rather than full paths. The
 * root is opened once, and each relative path is walked from it folder by folder without following
 * links, which yields a held parent and a leaf name. A request is first normalised to the names on
 * disk and then recorded as a snapshot with identities and content hashes. move() and stage()
 * compare the source with that snapshot before renaming, and the renames never replace an existing
 * item. Staged items can be checked in full against the snapshot or put back into their original
 * folder.
 */
#include "Development/FileOperations/TessalProjectFileAccess.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>

#include "Development/Basics/DevelopmentError.h"
#include "Development/FileOperations/FileOperationText.h"
#include "Platform/Crypto.h"
#include "Platform/PathContainment.h"
#include "Platform/Task.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// O_NOFOLLOW makes a link fail to open, and O_DIRECTORY does the same for a file, so a walk can
// pass through real folders only.
constexpr int kFolderMode = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// O_NONBLOCK keeps the open from hanging on a named pipe; collect() then refuses anything that is
// neither a regular file nor a folder.
constexpr int kItemMode = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
constexpr const char* kFinderMetadata = ".DS_Store";
constexpr const char* kOverReview = "The folder exceeds the bounded file-operation review allowance.";
constexpr const char* kOverContent = "The contents exceed the bounded file-operation review allowance.";
constexpr const char* kNotInspectable = "The item could not be inspected safely.";
constexpr const char* kDestinationTaken =
    "The destination already exists or is unavailable. Existing items were preserved.";
constexpr const char* kSourceMissing = "The source is missing or is a symbolic link.";

// -1 asks the volume, 0 and 1 are a test's answer.
std::atomic<int> caseOverride{-1};

[[noreturn]] void refuse(const char* message) { throw DevelopmentError(message); }

// The raw descriptor, or -1 with errno set.
int openAtRetrying(int directory, const std::string& name, int flags) {
    try {
        // Ownership passes to the caller, which must put the result into a FileDescriptor. The
        // callers read errno straight after a failure, before another call can change it.
        return safe_file::openAt(directory, name, flags).release();
    } catch (const SafeFileError& error) {
        errno = error.code();
        return -1;
    }
}

// Sets error only when it returns nothing. ENOENT then means the item is absent, while another
// code means its state is unknown; requireAbsent() and sourceMatchesIdentity() depend on that
// difference.
std::optional<struct stat> statusAt(int directory, const std::string& name, int& error) {
    try {
        auto info = safe_file::statAt(directory, name);
        if (!info) error = ENOENT;
        return info;
    } catch (const SafeFileError& failure) {
        error = failure.code();
        return std::nullopt;
    }
}

std::optional<struct stat> statusOf(int descriptor) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return std::nullopt;
    return info;
}

// Counts nonempty components: the item itself, with an empty path, has depth 0 and "a/b" has depth
// 2.
std::size_t depthOf(const std::string& relativePath) {
    std::size_t depth = 0;
    for (const auto& piece : text::split(relativePath, "/")) depth += piece.empty() ? 0 : 1;
    return depth;
}

// Returns the names in a repeatable order, which validateStaged() needs because it compares two
// listings position by position. Names are ordered by their NFC form, and raw bytes decide between
// names that normalise alike.
std::vector<std::string> childNames(int descriptor) {
    std::vector<std::string> names;
    bool started = false;
    try {
        safe_file::forEachEntry(descriptor, [&](const safe_file::DirectoryEntry& entry) {
            started = true;
            names.push_back(entry.name);
            // Tested for each name, so a huge folder is refused at the first name over the limit
            // instead of being read to its end.
            if (names.size() > TessalProjectFileAccess::maximumFolderNames) refuse(kOverReview);
            return true;
        });
    } catch (const SafeFileError&) {
        refuse(started ? "The folder could not be inspected completely." : "The folder could not be inspected.");
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        auto left = text::nfc(a);
        auto right = text::nfc(b);
        return left != right ? left < right : a < b;
    });
    return names;
}

// The source path without its last component ("" for an item in the root).
std::string folderOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

// The descriptor opened here is the starting point of every later walk, so the root stays the same
// folder even if its path is given to another one.
TessalProjectFileAccess::TessalProjectFileAccess(std::filesystem::path rootURL, ComponentPolicy isAllowedComponent)
    : rootURL_(std::move(rootURL)), isAllowedComponent_(std::move(isAllowedComponent)) {
    int fd = openAtRetrying(AT_FDCWD, rootURL_.string(), kFolderMode);
    if (fd < 0) refuse("The project folder could not be opened safely.");
    rootDescriptor_.reset(fd);
}

// Applies to all instances in the process; passing nullopt returns to asking the volume.
void TessalProjectFileAccess::overrideCaseSensitivity(std::optional<bool> caseSensitive) {
    caseOverride = caseSensitive ? (*caseSensitive ? 1 : 0) : -1;
}

bool TessalProjectFileAccess::isCaseSensitive() const {
    int forced = caseOverride.load();
    if (forced >= 0) return forced == 1;
    // When the volume gives no answer, names count as case-sensitive.
    return safe_file::caseSensitiveNames(rootDescriptor_.get()).value_or(true);
}

// Two checks are needed. The held folder must still have the original path, which fails when it
// was renamed, and the path must still lead to the same device and inode, which fails when another
// folder took its place. The first is a text comparison, so rootURL_ must be spelled the way the
// system reports the open folder.
void TessalProjectFileAccess::validateRoot() const {
    auto held = safe_file::pathOf(rootDescriptor_.get());
    if (!held) refuse("The held file path could not be inspected safely.");
    if (held->string() != rootURL_.string()) refuse("The project folder moved. Reopen it before changing files.");
    struct stat named {};
    if (::lstat(rootURL_.c_str(), &named) != 0 || !S_ISDIR(named.st_mode)) {
        refuse("The project folder is no longer available safely.");
    }
    auto opened = statusOf(rootDescriptor_.get());
    if (!opened) refuse(kNotInspectable);
    if (opened->st_dev != named.st_dev || opened->st_ino != named.st_ino) {
        refuse("The project folder changed. Reopen it before changing files.");
    }
}

TessalProjectFileParent TessalProjectFileAccess::parent(const std::string& path) const {
    // The result is present here because without missingIsAbsent a missing folder is refused
    // instead of returned as nothing.
    return *walkToParent(path, false);
}

// For "a/b/c.txt" this opens a, then b inside it, and returns the descriptor of b with the leaf
// c.txt. The leaf's name is checked, but the item is neither opened nor required to exist.
std::optional<TessalProjectFileParent> TessalProjectFileAccess::walkToParent(const std::string& path,
                                                                             bool missingIsAbsent) const {
    constexpr const char* kUnsafe = "Use a safe project-relative path, excluding the root, secrets and traversal.";
    if (text::startsWith(path, "/") || path.size() > maximumPathBytes) refuse(kUnsafe);
    auto components = text::split(path, "/");
    // All names are checked before the first folder is opened, the leaf included.
    for (const auto& component : components) {
        if (!isAllowedComponent_(component) || !text::isValidUtf8(component) ||
            text::containsControlCharacters(component)) {
            refuse(kUnsafe);
        }
    }
    // A duplicate is used because held closes its descriptor when it moves on or is destroyed,
    // while the root's must stay open for later calls.
    int current = ::fcntl(rootDescriptor_.get(), F_DUPFD_CLOEXEC, 0);
    if (current < 0) refuse("The project folder is unavailable.");
    FileDescriptor held(current);
    for (std::size_t i = 0; i + 1 < components.size(); ++i) {
        int next = openAtRetrying(held.get(), components[i], kFolderMode);
        // Only a folder that does not exist counts as absent. A link or a permission error on the
        // way is still refused, since it says nothing about the item.
        if (next < 0 && errno == ENOENT && missingIsAbsent) return std::nullopt;
        if (next < 0) refuse("A parent folder is missing or contains a symbolic link.");
        // Closes the folder above only after the next one has been opened relative to it.
        held.reset(next);
    }
    return TessalProjectFileParent{std::move(held), components.back()};
}

// Asks the system where the open item is now, which gives the spelling on disk. With the root
// /srv/app, an item at /srv/app/src/a.txt gives src/a.txt; the root itself gives an empty path
// when allowed and is refused otherwise.
std::string TessalProjectFileAccess::relativePath(int descriptor, bool allowRoot) const {
    auto held = safe_file::pathOf(descriptor);
    if (!held) refuse("The held file path could not be inspected safely.");
    const std::string path = held->string();
    const std::string root = rootURL_.string();
    if (allowRoot && path == root) return {};
    if (paths::isStrictlyWithin(path, root)) return path.substr(root.size() + 1);
    refuse("The item is outside the active project.");
}

void TessalProjectFileAccess::requireAbsent(const TessalProjectFileParent& parent) const {
    int error = 0;
    // Only ENOENT proves that the name is free. Any other failure is treated like an occupied
    // name.
    if (statusAt(parent.descriptor.get(), parent.leaf, error) || error != ENOENT) refuse(kDestinationTaken);
}

// Rebuilds the request from the real location of the open source and of the destination folder, so
// later steps compare names as they stand on disk. The destination's leaf keeps the spelling asked
// for, since no item of that name exists yet.
TessalProjectFileOperationRequest TessalProjectFileAccess::normalized(
    const TessalProjectFileOperationRequest& request) const {
    const auto* rename = std::get_if<TessalProjectFileRenameRequest>(&request.value());
    if (rename && (rename->newName.find('/') != std::string::npos || !isAllowedComponent_(rename->newName))) {
        refuse("Choose one safe filename, without a folder path.");
    }
    std::string source;
    {
        auto sourceParent = parent(request.sourcePath());
        int item = openAtRetrying(sourceParent.descriptor.get(), sourceParent.leaf, kItemMode);
        if (item < 0) refuse(kSourceMissing);
        FileDescriptor held(item);
        source = relativePath(held.get(), false);
    }
    if (request.kind() == TessalProjectFileOperationKind::trash)
        return TessalProjectFileOperationRequest::trash(source);
    auto destinationParent = parent(*request.paths().destinationPath);
    // The root is allowed here because an item may be moved directly into the project folder,
    // which leaves only the leaf as its path.
    std::string folder = relativePath(destinationParent.descriptor.get(), true);
    std::string destination = folder.empty() ? destinationParent.leaf : folder + "/" + destinationParent.leaf;
    // Moving a to a/b would put a folder inside itself. The test uses the normalised paths, so
    // another spelling of the source cannot slip past it.
    if (paths::isWithin(destination, source)) {
        refuse("Choose a different destination outside the source folder.");
    }
    requireAbsent(destinationParent);
    if (request.kind() == TessalProjectFileOperationKind::move) {
        return TessalProjectFileOperationRequest::move(source, destination);
    }
    return TessalProjectFileOperationRequest::rename(source, destinationParent.leaf);
}

// Records the whole source tree, the identities of the parent folders and the volume's case rule.
// The destination must still be free at this point, and its parent is recorded only when the
// operation has a destination.
TessalProjectFileSnapshot TessalProjectFileAccess::snapshot(const TessalProjectFileOperationRequest& request) const {
    task::checkCancellation();
    validateRoot();
    auto sourceParent = parent(request.sourcePath());
    int item = openAtRetrying(sourceParent.descriptor.get(), sourceParent.leaf, kItemMode);
    if (item < 0) refuse(kSourceMissing);
    FileDescriptor source(item);
    TessalProjectFileSnapshot snapshot;
    // One running total for the entire tree, passed through the recursion, so the limit covers all
    // files together.
    std::uint64_t contentBytes = 0;
    collect(source.get(), "", snapshot.entries, contentBytes);
    if (auto destination = request.paths().destinationPath) {
        auto destinationParent = parent(*destination);
        requireAbsent(destinationParent);
        auto status = statusOf(destinationParent.descriptor.get());
        if (!status) refuse(kNotInspectable);
        snapshot.destinationParent = TessalProjectFileIdentity::fromStatus(*status);
    }
    auto status = statusOf(sourceParent.descriptor.get());
    if (!status) refuse(kNotInspectable);
    snapshot.sourceParent = TessalProjectFileIdentity::fromStatus(*status);
    snapshot.isCaseSensitive = isCaseSensitive();
    return snapshot;
}

// Adds the item itself first and then its children, depth first. The first entry is therefore the
// moved item with an empty relative path, which move() and stage() rely on when they read
// entries.front().
void TessalProjectFileAccess::collect(int descriptor, const std::string& relativePath,
                                      std::vector<TessalProjectFileEntrySnapshot>& entries,
                                      std::uint64_t& contentBytes) const {
    task::checkCancellation();
    if (entries.size() >= maximumEntries || depthOf(relativePath) > maximumDepth) refuse(kOverReview);
    auto first = statusOf(descriptor);
    if (!first) refuse("The source could not be inspected.");
    TessalProjectFileEntrySnapshot entry;
    entry.relativePath = relativePath;
    entry.identity = TessalProjectFileIdentity::fromStatus(*first);
    if (S_ISDIR(first->st_mode)) {
        entry.isDirectory = true;
    } else if (S_ISREG(first->st_mode)) {
        // The total never exceeds the maximum, so the subtraction cannot wrap, whereas adding a
        // huge size could. If the maximum were 100 with 70 already read, a file of 31 bytes would
        // be refused and one of 30 accepted.
        if (first->st_size < 0 || static_cast<std::uint64_t>(first->st_size) > maximumContentBytes - contentBytes) {
            refuse(kOverContent);
        }
        crypto::Sha256 digest;
        std::string buffer(readSize, '\0');
        while (true) {
            ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
            if (count < 0) {
                // A signal interrupted the read before any data arrived, so it is simply repeated.
                if (errno == EINTR) continue;
                throw SafeFileError("Could not read \"" + relativePath + "\"", errno);
            }
            if (count == 0) break;
            task::checkCancellation();
            contentBytes += static_cast<std::uint64_t>(count);
            // The size seen earlier is not enough, because a file can grow while it is being read.
            if (contentBytes > maximumContentBytes) refuse(kOverContent);
            digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(count)));
        }
        auto bytes = digest.finish();
        entry.contentHash = crypto::hexString(bytes.data(), bytes.size());
    } else {
        refuse("Only regular files and folders can be moved or sent to Trash.");
    }
    entries.push_back(entry);
    if (entry.isDirectory) {
        for (const auto& name : childNames(descriptor)) {
            // Finder metadata skips the component policy but is otherwise collected like any file,
            // so it is hashed and counts toward the limits.
            bool metadata = name == kFinderMetadata;
            if (!metadata && !isAllowedComponent_(name))
                refuse("The folder contains excluded files, secrets or generated folders.");
            int child = openAtRetrying(descriptor, name, kItemMode);
            if (child < 0) refuse("The folder contains an unavailable item or symbolic link.");
            FileDescriptor held(child);
            if (metadata) {
                // Checked on the open descriptor, so the item tested is the same one that is
                // collected next.
                auto status = statusOf(held.get());
                if (!status || !S_ISREG(status->st_mode)) {
                    refuse("Finder metadata must be a regular file, not a folder or symbolic link.");
                }
            }
            collect(held.get(), relativePath.empty() ? name : relativePath + "/" + name, entries, contentBytes);
        }
    }
    // Taken after the contents, and for a folder after all its children, so a change to the
    // identity during the inspection is noticed. Without it, the hash or listing could mix two
    // states of the item.
    auto second = statusOf(descriptor);
    if (!second) refuse(kNotInspectable);
    if (!(TessalProjectFileIdentity::fromStatus(*second) == entry.identity)) {
        refuse("The source changed during inspection. Inspect it again before review.");
    }
}

// Compares only the identity of the top item with the snapshot; contents are not hashed again
// here. Both parents are held open, so the rename acts on the folders that were walked even if
// their paths change meanwhile.
void TessalProjectFileAccess::move(const TessalPreparedProjectFileOperation& operation) const {
    if (operation.kind() == TessalProjectFileOperationKind::trash) refuse("Choose a destination for this file move.");
    auto paths = operation.request.paths();
    auto sourceParent = parent(paths.sourcePath);
    auto destinationParent = parent(*paths.destinationPath);
    // Gives an early, clear refusal. The guarantee against overwriting comes from renameNoReplace,
    // which also covers an item that appears after this check.
    requireAbsent(destinationParent);
    constexpr const char* kChanged = "The source changed after review. Inspect it before trying again.";
    int error = 0;
    auto status = statusAt(sourceParent.descriptor.get(), sourceParent.leaf, error);
    if (!status || operation.snapshot.entries.empty() ||
        !(TessalProjectFileIdentity::fromStatus(*status) == operation.snapshot.entries.front().identity)) {
        refuse(kChanged);
    }
    task::checkCancellation();
    try {
        safe_file::renameNoReplace(sourceParent.descriptor.get(), sourceParent.leaf, destinationParent.descriptor.get(),
                                   destinationParent.leaf);
    } catch (const SafeFileError&) {
        refuse("The item was not moved. Its destination may now exist; no item was overwritten.");
    }
}

// Moves the source into the staging folder and returns its original parent, still open. The caller
// must keep that parent, because restoreStaged() needs it to put the item back.
TessalProjectFileParent TessalProjectFileAccess::stage(const TessalPreparedProjectFileOperation& operation,
                                                       const TessalProjectFileStaging& staging) const {
    validateRoot();
    auto sourceParent = parent(operation.sourcePath());
    int error = 0;
    auto status = statusAt(sourceParent.descriptor.get(), sourceParent.leaf, error);
    if (!status || operation.snapshot.entries.empty() ||
        !(TessalProjectFileIdentity::fromStatus(*status) == operation.snapshot.entries.front().identity)) {
        refuse("The source changed after review. No item was sent to Trash.");
    }
    task::checkCancellation();
    try {
        safe_file::renameNoReplace(sourceParent.descriptor.get(), sourceParent.leaf, staging.descriptor(),
                                   staging.leaf());
    } catch (const SafeFileError&) {
        refuse("The source could not be staged safely for Trash. It was preserved.");
    }
    return sourceParent;
}

// Collects the staged tree again and compares it with the reviewed one, which catches edits made
// between the review and the staging rename, also deep inside a folder.
void TessalProjectFileAccess::validateStaged(const TessalPreparedProjectFileOperation& operation,
                                             const TessalProjectFileStaging& staging) const {
    int item = openAtRetrying(staging.descriptor(), staging.leaf(), kItemMode);
    if (item < 0) refuse("The staged source changed or became a symbolic link.");
    FileDescriptor held(item);
    std::vector<TessalProjectFileEntrySnapshot> entries;
    std::uint64_t contentBytes = 0;
    collect(held.get(), "", entries, contentBytes);
    const auto& reviewed = operation.snapshot.entries;
    // Equal sizes are established first, so the index stays within both lists; the loop ends at
    // the first difference.
    bool same = entries.size() == reviewed.size();
    for (std::size_t i = 0; same && i < entries.size(); ++i) {
        same = file_operation_text::equal(entries[i].relativePath, reviewed[i].relativePath) &&
               entries[i].isDirectory == reviewed[i].isDirectory && entries[i].contentHash == reviewed[i].contentHash &&
               entries[i].identity.sameItemAfterMove(reviewed[i].identity);
    }
    if (!same) refuse("The source changed while entering private Trash staging.");
}

// Returns true once the item is back and false when no staged item is found. A refusal leaves the
// item in staging.
bool TessalProjectFileAccess::restoreStaged(const TessalPreparedProjectFileOperation& operation,
                                            const TessalProjectFileStaging& staging,
                                            const TessalProjectFileParent& originalParent) const {
    int error = 0;
    if (!statusAt(staging.descriptor(), staging.leaf(), error)) return false;
    validateRoot();
    // The held parent may have been moved since staging, and restoring into it would put the item
    // at another path. For docs/a.txt the expected folder is docs; for an item in the root it is
    // empty, which is why the root is allowed.
    if (!file_operation_text::equal(relativePath(originalParent.descriptor.get(), true),
                                    folderOf(operation.sourcePath()))) {
        refuse("The original folder moved; the item remains preserved in private staging.");
    }
    try {
        // Does not replace anything, so a new item that has taken the original name is kept.
        safe_file::renameNoReplace(staging.descriptor(), staging.leaf(), originalParent.descriptor.get(),
                                   originalParent.leaf);
    } catch (const SafeFileError&) {
        refuse("The original path is occupied; the item remains preserved in private staging.");
    }
    return true;
}

// Tells whether the path still leads to the given item, by device and inode alone, so edited
// contents still match. A different item under the same name gives false.
bool TessalProjectFileAccess::sourceMatchesIdentity(const std::string& path,
                                                    const TessalProjectFileIdentity& identity) const {
    // A folder on the way that is gone takes the item with it.
    auto sourceParent = walkToParent(path, true);
    if (!sourceParent) return false;
    int error = 0;
    auto status = statusAt(sourceParent->descriptor.get(), sourceParent->leaf, error);
    if (!status) {
        // Absence is a definite answer. Any other error leaves the outcome unknown, so it is
        // raised instead of being reported as false.
        if (error == ENOENT) return false;
        refuse("The source outcome could not be inspected safely.");
    }
    return static_cast<std::uint64_t>(status->st_dev) == identity.device &&
           static_cast<std::uint64_t>(status->st_ino) == identity.inode;
}

}  // namespace tessal
