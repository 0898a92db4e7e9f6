/*
 * Reads, replaces and removes single project files. Each operation first has ProjectFolder walk to
 * the parent folder, then works on the last name relative to that folder's descriptor, so the full
 * path is not resolved a second time. Reads are bounded and treat a missing file as an ordinary
 * result, while writes fill a temporary file and rename it over the target. Most low-level
 * failures are turned into DevelopmentError here. The object keeps only a reference to its
 * ProjectFolder, which must outlive it.
 */
#include "Development/Workspace/ProjectFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Development/Basics/DevelopmentError.h"
#include "Platform/AtomicFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"

namespace tessal {

std::optional<std::string> ProjectFiles::readData(const std::string& path) const {
    auto parent = folder_.existingParent(path);
    if (!parent) return std::nullopt;
    safe_file::OpenedFile file;
    try {
        file = safe_file::openForReadingAt(parent->folder.get(), parent->name);
    } catch (const SafeFileError& error) {
        // Only a missing name counts as absent. Other failures are errors, so a caller cannot
        // mistake an unreadable file for one it may create.
        if (error.code() == ENOENT) return std::nullopt;
        throw DevelopmentError("The file is unavailable or is a symbolic link.");
    }
    // Refused before the first read: a FIFO would wait for a writer, a device for input.
    if (!S_ISREG(file.status.st_mode) || static_cast<std::uint64_t>(file.status.st_size) > maximumFileBytes) {
        throw DevelopmentError("Only regular project files under 512 KB can be read or changed.");
    }
    // The file can grow after its size was checked. One byte more than the limit is requested, so
    // a file that reaches 600,000 bytes meanwhile yields 512,001 and is refused below instead of
    // being cut silently.
    std::string bytes =
        safe_file::readUpTo(file.descriptor.get(), maximumFileBytes + 1, static_cast<std::size_t>(file.status.st_size));
    if (bytes.size() > maximumFileBytes) throw DevelopmentError("This project file is too large.");
    return bytes;
}

void ProjectFiles::atomicWrite(const std::string& path, std::string_view data) const {
    auto [parent, leaf] = folder_.parentDescriptor(path, true);
    auto existing = safe_file::statAt(parent.get(), leaf);
    if (existing && !S_ISREG(existing->st_mode)) throw DevelopmentError("Only regular files can be replaced.");
    atomic_file::Writing writing;
    // A replacement keeps the permission bits, so a 0755 script stays executable; a new file gets
    // 0644.
    writing.mode = existing ? (existing->st_mode & 0777) : 0644;
    writing.temporaryPrefix = ".tessal-write-";
    writing.fill = [&](int file) { safe_file::writeAll(file, data); };
    // The last point at which cancelling leaves the old file in place.
    writing.beforeRename = [](int) { task::checkCancellation(); };
    try {
        atomic_file::replaceAt(parent.get(), leaf, {}, writing);
    } catch (const AtomicWriteError& error) {
        switch (error.step()) {
            case AtomicWriteError::Step::createTemporary:
                throw DevelopmentError("A safe source write could not be created.");
            case AtomicWriteError::Step::rename:
                throw DevelopmentError("The source file could not be replaced atomically.");
            case AtomicWriteError::Step::write:
            case AtomicWriteError::Step::flush:
                // Write and flush failures leave the switch and reach the throw below, which keeps
                // the system's error code.
                break;
        }
        throw SafeFileError("Could not synchronise \"" + leaf + "\"", error.code());
    }
}

void ProjectFiles::removeFile(const std::string& path) const {
    auto [parent, leaf] = folder_.parentDescriptor(path, false);
    task::checkCancellation();
    try {
        safe_file::unlinkAt(parent.get(), leaf);
    } catch (const SafeFileError&) {
        throw DevelopmentError("The new file could not be removed safely.");
    }
}

// A UTF-8 character has at most four bytes, so a cut leaves at most three stray ones. "a€" is 61
// E2 82 AC; with a cap of 3 the candidates are 61 E2 82, then 61 E2, then 61, and "a" is returned.
// Invalid bytes further forward make all tries fail.
std::string ProjectFiles::utf8Prefix(std::string_view bytes, std::size_t cap) {
    std::string_view prefix = bytes.substr(0, std::min(cap, bytes.size()));
    for (std::size_t drop = 0; drop <= 3 && drop <= prefix.size(); ++drop) {
        auto candidate = prefix.substr(0, prefix.size() - drop);
        if (text::isValidUtf8(candidate)) return std::string(candidate);
    }
    return {};
}

}  // namespace tessal
