/*
 * Checks paths and names as text first, then opens them through descriptors and judges what was
 * opened by fstat, so a swapped name cannot change the object already checked. Folders come from
 * open() or child(), and the file methods work relative to the descriptor held. Errors of the file
 * helpers are translated here: invalidPath for an entry of the wrong type, owner, mode or link
 * count, invalidMessage for a bad size, and storage for failed listing, writing or removal.
 */
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeDirectory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/AtomicFile.h"
#include "Platform/Text.h"
#include "TessalAutomation/ChromeBridge/TessalChromeBridgeError.h"

namespace tessal {
namespace {

using Kind = TessalChromeBridgeError::Kind;

[[noreturn]] void failDirectory(Kind kind) { throw TessalChromeBridgeError(kind); }

constexpr std::string_view kTemporarySuffix = ".tmp";

// The mailbox's rule for its own entries: the expected type, the user's, nothing for
// group or others, and a file with exactly one link.
void validateEntry(const struct stat& info, bool directory) {
    const bool typeMatches = directory ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
    // The mask 077 covers every group and other bit: modes 0700 and 0600 pass, while 0640 leaves
    // 040 and is refused.
    if (!typeMatches || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) failDirectory(Kind::invalidPath);
    // A second hard link would make the same file reachable under another name. Folders are exempt
    // because their link count is normally not one.
    if (!directory && info.st_nlink != 1) failDirectory(Kind::invalidPath);
}

void validateEntry(int fd, bool directory) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) failDirectory(Kind::invalidPath);
    validateEntry(info, directory);
}

// Absolute, and already in the form that standardizing would give: no empty, "." or
// ".." component (a single trailing "/" is allowed).
std::optional<std::vector<std::string>> standardComponents(std::string path) {
    if (path.empty() || path.front() != '/') return std::nullopt;
    // Only one slash is dropped: "/a/b/" gives "a" and "b", while "/a//" still ends in an empty
    // component and is refused.
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    std::vector<std::string> components;
    // The root gives an empty list, which counts as success and is distinct from nullopt.
    if (path == "/") return components;
    std::size_t start = 1;
    while (true) {
        // On the last component find() returns npos, which min() turns into the path's length. For
        // "/a/bc" the rounds are start 1, end 2 ("a"), then start 3, end 5 ("bc"), where end
        // equals the size and the loop returns.
        const std::size_t end = std::min(path.find('/', start), path.size());
        std::string component = path.substr(start, end - start);
        if (component.empty() || component == "." || component == "..") return std::nullopt;
        components.push_back(std::move(component));
        if (end == path.size()) return components;
        start = end + 1;
    }
}

}  // namespace

void TessalChromeBridgeDirectory::validateName(std::string_view name) {
    // The system calls take C strings, so a NUL inside a name would cut it short and address a
    // different entry. A "/" would leave this folder.
    if (name.empty() || name == "." || name == ".." || name.size() > maximumNameBytes ||
        name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        failDirectory(Kind::invalidPath);
    }
}

bool TessalChromeBridgeDirectory::isStandardPath(const std::string& path) {
    return standardComponents(path).has_value();
}

TessalChromeBridgeDirectory TessalChromeBridgeDirectory::open(const std::filesystem::path& path, bool create,
                                                              bool privateDirectory) {
    auto components = standardComponents(path.string());
    if (!components) failDirectory(Kind::invalidPath);
    FileDescriptor current;
    try {
        safe_file::WalkOptions options;
        options.create = create;
        current = safe_file::walk(path, options).folder;
    } catch (const WalkError& error) {
        // Only a failure in the walk's open step is blamed on the path; a failure in any other
        // step is reported as storage.
        failDirectory(error.step() == WalkError::Step::open ? Kind::invalidPath : Kind::storage);
    }
    // With "/" itself there are no components, so the owner and mode checks are skipped.
    if (!components->empty()) {
        struct stat info {};
        if (::fstat(current.get(), &info) != 0 || !S_ISDIR(info.st_mode)) failDirectory(Kind::invalidPath);
        if (privateDirectory) {
            // The private rule refuses mode 0755, which the looser rule below accepts because 0755
            // has no group or other write bit.
            if (info.st_uid != ::geteuid() || (info.st_mode & 077) != 0) failDirectory(Kind::invalidPath);
        } else if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & 022) != 0) {
            failDirectory(Kind::invalidPath);
        }
    }
    return TessalChromeBridgeDirectory(std::move(current));
}

TessalChromeBridgeDirectory TessalChromeBridgeDirectory::child(const std::string& name, bool create) const {
    validateName(name);
    FileDescriptor folder;
    try {
        safe_file::WalkOptions options;
        options.create = create;
        folder = safe_file::walkAt(descriptor(), name, options).folder;
    } catch (const WalkError& error) {
        failDirectory(error.step() == WalkError::Step::open ? Kind::invalidPath : Kind::storage);
    }
    // This also runs for a folder that existed before, so `create` does not excuse one with a
    // wrong owner or mode.
    validateEntry(folder.get(), true);
    return TessalChromeBridgeDirectory(std::move(folder));
}

namespace {

// Every entry but "." and "..", read from the folder's start; `keep` decides which
// names count.
template <class Keep>
std::vector<std::string> listEntries(int fd, std::size_t limit, Keep keep) {
    std::vector<std::string> names;
    try {
        safe_file::forEachEntry(fd, [&](const safe_file::DirectoryEntry& entry) {
            if (!keep(std::string_view(entry.name))) return true;
            // Tested before adding, so exactly `limit` names succeed and one more fails. Names
            // that `keep` rejects do not count.
            if (names.size() == limit) failDirectory(Kind::storage);
            names.push_back(entry.name);
            return true;
        });
    } catch (const SafeFileError&) {
        failDirectory(Kind::storage);
    }
    return names;
}

}  // namespace

std::vector<std::string> TessalChromeBridgeDirectory::names() const {
    return listEntries(descriptor(), maximumNames,
                       [](std::string_view name) { return !text::endsWith(name, kTemporarySuffix); });
}

std::vector<std::string> TessalChromeBridgeDirectory::allNames() const {
    // The cast gives the largest size_t, a limit the list cannot reach.
    return listEntries(descriptor(), static_cast<std::size_t>(-1), [](std::string_view) { return true; });
}

std::optional<std::string> TessalChromeBridgeDirectory::read(const std::string& name) const {
    validateName(name);
    FileDescriptor file;
    try {
        // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the type check
        // below then refuses it.
        file = safe_file::openAt(descriptor(), name, O_RDONLY | O_NONBLOCK);
    } catch (const SafeFileError& error) {
        if (error.code() == ENOENT) return std::nullopt;
        failDirectory(Kind::invalidPath);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) failDirectory(Kind::invalidPath);
    // Removed by its writer once opened (a host that leaves takes its session with it):
    // as absent as a name that was never there.
    if (S_ISREG(info.st_mode) && info.st_nlink == 0) return std::nullopt;
    validateEntry(info, false);
    // The sign is tested before the cast, since a negative size would turn into a huge unsigned
    // one. An empty file is refused too, matching write(), which does not accept empty data.
    if (info.st_size <= 0 || static_cast<std::uint64_t>(info.st_size) > maximumFileBytes)
        failDirectory(Kind::invalidMessage);
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    // The size was taken earlier, so a file that has shrunk since then gives a short count and
    // fails instead of returning a record padded with zero bytes.
    if (::read(file.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        failDirectory(Kind::storage);
    return bytes;
}

void TessalChromeBridgeDirectory::write(const std::string& name, std::string_view data, bool replacing) const {
    validateName(name);
    if (data.empty() || data.size() > maximumFileBytes) failDirectory(Kind::invalidMessage);
    atomic_file::Writing writing;
    // A bare UUID and ".tmp": names() passes such names over.
    writing.temporaryPrefix = "";
    // Runs before the new file takes its final name, so a throw here keeps the old target. When
    // replacing, an absent target is fine, but an existing one must itself be a private, singly
    // linked file of the user.
    writing.beforeRename = [&](int file) {
        validateEntry(file, false);
        if (!replacing) return;
        std::optional<struct stat> target;
        try {
            target = safe_file::statAt(descriptor(), name);
        } catch (const SafeFileError&) {
            failDirectory(Kind::storage);
        }
        if (target && (!S_ISREG(target->st_mode) || target->st_uid != ::geteuid() || target->st_nlink != 1 ||
                       (target->st_mode & 077) != 0)) {
            failDirectory(Kind::invalidPath);
        }
    };
    try {
        if (replacing) {
            atomic_file::replaceAt(descriptor(), name, data, writing);
        } else if (!atomic_file::createAt(descriptor(), name, data, writing)) {
            failDirectory(Kind::storage);
        }
    } catch (const AtomicWriteError&) {
        failDirectory(Kind::storage);
    }
}

bool TessalChromeBridgeDirectory::removeFile(const std::string& name) const {
    validateName(name);
    try {
        return safe_file::removeIfPresentAt(descriptor(), name);
    } catch (const SafeFileError&) {
        failDirectory(Kind::storage);
    }
}

void TessalChromeBridgeDirectory::validateExecutable(const std::string& name) const {
    validateName(name);
    FileDescriptor file;
    try {
        file = safe_file::openAt(descriptor(), name, O_RDONLY | O_NONBLOCK);
    } catch (const SafeFileError&) {
        failDirectory(Kind::invalidPath);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) failDirectory(Kind::invalidPath);
    // One execute bit of any class is enough: 0755 passes, 0775 fails for its group write bit and
    // 0644 for having no execute bit.
    if ((info.st_uid != ::geteuid() && info.st_uid != 0) || (info.st_mode & 022) != 0 || (info.st_mode & 0111) == 0) {
        failDirectory(Kind::invalidPath);
    }
}

}  // namespace tessal
