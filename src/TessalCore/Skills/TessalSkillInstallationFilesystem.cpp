/*
 * Wraps descriptor-relative file operations in the installer's rules and error types. Names are
 * checked as text first, then the walk or open refuses links, which the text check cannot see.
 * Links met while opening become unsafePath, while most system failures keep their error number
 * under a message naming the operation. Reading and writing go in chunks with cancellation checks
 * between them, and removal first proves that the name still denotes the folder held open.
 */
#include "TessalCore/Skills/TessalSkillInstallationFilesystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillInstallError.h"

namespace tessal {
namespace {

using Kind = TessalSkillInstallError::Kind;

// An error number of 0 would read as success, so it becomes EIO.
[[noreturn]] void posixFailure(const std::string& operation, int code) {
    throw SafeFileError(operation, code == 0 ? EIO : code);
}

// A walk's failure: a link or non-folder on the way is an unsafe path.
[[noreturn]] void walkFailure(const WalkError& error) {
    if (error.refusedLink()) throw TessalSkillInstallError(Kind::unsafePath);
    throw error;
}

}  // namespace

void TessalSkillInstallationFilesystem::validate(std::string_view name) {
    // A name must stay a single component: ".." would climb out of the open folder and "/" would
    // reach past a direct child.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
        throw TessalSkillInstallError(Kind::unsafePath);
    }
}

FileDescriptor TessalSkillInstallationFilesystem::openDirectory(const std::filesystem::path& path, bool create) {
    const std::string& text = path.native();
    // A system call would stop at an embedded NUL and so open a shorter path than the one checked
    // here.
    if (text.empty() || text.front() != '/' || text.find('\0') != std::string::npos) {
        throw TessalSkillInstallError(Kind::unsafePath);
    }
    // Empty pieces are skipped, so "/a//b/" is checked as "a" and "b".
    for (const auto& component : text::split(std::string_view(text).substr(1), "/")) {
        if (!component.empty()) validate(component);
    }
    safe_file::WalkOptions options;
    options.create = create;
    try {
        return safe_file::walk(path, options).folder;
    } catch (const WalkError& error) {
        walkFailure(error);
    }
}

FileDescriptor TessalSkillInstallationFilesystem::openRelativeDirectory(std::string_view path, int descriptor,
                                                                        bool create) {
    for (const auto& component : text::split(path, "/")) {
        if (!component.empty()) validate(component);
    }
    safe_file::WalkOptions options;
    options.create = create;
    try {
        return safe_file::walkAt(descriptor, path, options).folder;
    } catch (const WalkError& error) {
        walkFailure(error);
    }
}

FileDescriptor TessalSkillInstallationFilesystem::openChildDirectory(const std::string& name, int descriptor) {
    // openRelativeDirectory accepts an empty path and several components, so a single name has to
    // be checked as a whole first.
    validate(name);
    return openRelativeDirectory(name, descriptor, false);
}

std::vector<std::string> TessalSkillInstallationFilesystem::entries(int descriptor) {
    std::vector<std::string> names;
    try {
        safe_file::forEachEntry(descriptor, [&](const safe_file::DirectoryEntry& entry) {
            // The install errors thrown in this callback are not SafeFileErrors, so they pass the
            // handler below and reach the caller unchanged.
            if (!text::isValidUtf8(entry.name)) throw TessalSkillInstallError(Kind::unsafePath);
            validate(entry.name);
            // Tested before adding, so 1,024 names are accepted and one more throws, without first
            // gathering an enormous listing.
            if (names.size() == TessalSkillInstallationPackage::maximumEntries) {
                throw TessalSkillInstallError(Kind::packageTooLarge);
            }
            names.push_back(entry.name);
            return true;
        });
    } catch (const SafeFileError& error) {
        posixFailure("Could not list a folder", error.code());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string TessalSkillInstallationFilesystem::readFile(const std::string& name, int descriptor, std::size_t limit) {
    FileDescriptor file;
    try {
        // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO; the type
        // check below then rejects it.
        file = safe_file::openAt(descriptor, name, O_RDONLY | O_NONBLOCK);
    } catch (const SafeFileError& error) {
        if (error.code() == ELOOP) throw TessalSkillInstallError(Kind::unsafePath);
        throw;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) posixFailure("Could not examine \"" + name + "\"", errno);
    if (!S_ISREG(status.st_mode)) throw TessalSkillInstallError(Kind::invalidPackage);
    // This turns away an oversized file before reading. The loop checks again because the file may
    // grow meanwhile.
    if (static_cast<std::uint64_t>(status.st_size) > limit) throw TessalSkillInstallError(Kind::packageTooLarge);
    task::checkCancellation();
    std::string content;
    while (true) {
        // The size never exceeds the limit here, so at least one byte is requested. With a limit
        // of 65536, four full chunks leave a request of one byte: getting none means the end,
        // getting one means too large.
        std::size_t wanted = std::min(TessalSkillInstallationPackage::chunkBytes, limit + 1 - content.size());
        std::size_t old = content.size();
        content.resize(old + wanted);
        ssize_t count = ::read(file.get(), content.data() + old, wanted);
        if (count < 0) {
            content.resize(old);
            if (errno == EINTR) continue;
            posixFailure("Could not read \"" + name + "\"", errno);
        }
        // A read may return less than requested; the unused tail must go, or its zero bytes would
        // become content.
        content.resize(old + static_cast<std::size_t>(count));
        if (content.size() > limit) throw TessalSkillInstallError(Kind::packageTooLarge);
        task::checkCancellation();
        if (count == 0) break;
    }
    return content;
}

void TessalSkillInstallationFilesystem::write(const TessalSkillInstallationFile& file, int descriptor) {
    auto components = text::split(file.relativePath, "/");
    components.erase(std::remove(components.begin(), components.end(), std::string()), components.end());
    if (components.empty()) throw TessalSkillInstallError(Kind::unsafePath);
    std::string name = components.back();
    validate(name);
    std::string parentPath;
    // "a/b/c.txt" gives the parent "a/b/" and the name "c.txt". A top-level file gives an empty
    // parent path, which opens the given folder itself.
    for (std::size_t i = 0; i + 1 < components.size(); ++i) parentPath += components[i] + "/";
    FileDescriptor parent = openRelativeDirectory(parentPath, descriptor, false);
    FileDescriptor output;
    try {
        // O_EXCL makes the call fail when the name exists, even as a link, so nothing is
        // overwritten.
        output = safe_file::openAt(parent.get(), name, O_WRONLY | O_NONBLOCK | O_CREAT | O_EXCL, 0600);
    } catch (const SafeFileError& error) {
        posixFailure("Could not create \"" + name + "\"", error.code());
    }
    std::size_t written = 0;
    while (written < file.content.size()) {
        task::checkCancellation();
        std::size_t chunk = std::min(TessalSkillInstallationPackage::chunkBytes, file.content.size() - written);
        ssize_t count = ::write(output.get(), file.content.data() + written, chunk);
        if (count < 0 && errno == EINTR) continue;
        // A write of zero bytes counts as a failure, because retrying it could loop forever. A
        // short write is normal and the loop continues after the bytes accepted.
        if (count <= 0) posixFailure("Could not write \"" + name + "\"", count < 0 ? errno : EIO);
        written += static_cast<std::size_t>(count);
    }
}

bool TessalSkillInstallationFilesystem::exists(const std::string& name, int descriptor) {
    try {
        return safe_file::statAt(descriptor, name).has_value();
    } catch (const SafeFileError& error) {
        // A failed examination throws instead of returning false, so that it isn't mistaken for a
        // free name.
        posixFailure("Could not examine \"" + name + "\"", error.code());
    }
}

namespace {

struct stat entryStatus(int descriptor, const std::string& name) {
    std::optional<struct stat> status;
    try {
        status = safe_file::statAt(descriptor, name);
    } catch (const SafeFileError& error) {
        posixFailure("Could not examine \"" + name + "\"", error.code());
    }
    // Callers expect the entry to be there, so a missing one is an error here, unlike in exists.
    if (!status) posixFailure("Could not examine \"" + name + "\"", ENOENT);
    return *status;
}

void removeEntry(int descriptor, const std::string& name, int flags) {
    try {
        safe_file::unlinkAt(descriptor, name, flags);
    } catch (const SafeFileError& error) {
        posixFailure("Could not remove \"" + name + "\"", error.code());
    }
}

}  // namespace

void TessalSkillInstallationFilesystem::removeStaging(const std::string& name, int descriptor, int staging) {
    struct stat open {};
    if (::fstat(staging, &open) != 0) posixFailure("Could not examine the staging folder", errno);
    struct stat entry = entryStatus(descriptor, name);
    // Device and inode number together identify a folder, so another folder put under the same
    // name is refused before anything is deleted.
    if (!S_ISDIR(entry.st_mode) || entry.st_dev != open.st_dev || entry.st_ino != open.st_ino) {
        throw TessalSkillInstallError(Kind::unsafePath);
    }
    // The contents go first, through the held descriptor, because AT_REMOVEDIR removes only an
    // empty folder.
    removeContents(staging);
    removeEntry(descriptor, name, AT_REMOVEDIR);
}

void TessalSkillInstallationFilesystem::removeContents(int descriptor) {
    // The names are a finished snapshot, so deleting doesn't disturb the iteration. The limits of
    // entries apply here too: a name it refuses stops the removal with an error.
    for (const auto& name : entries(descriptor)) {
        struct stat status = entryStatus(descriptor, name);
        // A link is not a folder here, so the link itself is removed and its target is left alone.
        if (!S_ISDIR(status.st_mode)) {
            removeEntry(descriptor, name, 0);
            continue;
        }
        validate(name);
        FileDescriptor child = openRelativeDirectory(name, descriptor, false);
        removeContents(child.get());
        removeEntry(descriptor, name, AT_REMOVEDIR);
    }
}

}  // namespace tessal
