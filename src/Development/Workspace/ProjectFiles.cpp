#include "Development/Workspace/ProjectFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Development/Workspace/DevelopmentError.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {

std::optional<std::string> ProjectFiles::readData(const std::string& path) const {
    auto parent = folder_.existingParent(path);
    if (!parent) return std::nullopt;
    safe_file::OpenedFile file;
    try {
        file = safe_file::openForReadingAt(parent->folder.get(), parent->name);
    } catch (const SafeFileError& error) {
        if (error.code() == ENOENT) return std::nullopt;
        throw DevelopmentError("The file is unavailable or is a symbolic link.");
    }
    // Refused before the first read: a FIFO would wait for a writer, a device for input.
    if (!S_ISREG(file.status.st_mode) || static_cast<std::uint64_t>(file.status.st_size) > maximumFileBytes) {
        throw DevelopmentError("Only regular project files under 512 KB can be read or changed.");
    }
    std::string bytes = safe_file::readUpTo(file.descriptor.get(), maximumFileBytes + 1,
                                            static_cast<std::size_t>(file.status.st_size));
    if (bytes.size() > maximumFileBytes) throw DevelopmentError("This project file is too large.");
    return bytes;
}

void ProjectFiles::atomicWrite(const std::string& path, std::string_view data) const {
    auto [parent, leaf] = folder_.parentDescriptor(path, true);
    auto existing = safe_file::statAt(parent.get(), leaf);
    if (existing && !S_ISREG(existing->st_mode)) throw DevelopmentError("Only regular files can be replaced.");
    mode_t mode = existing ? (existing->st_mode & 0777) : 0644;
    std::string temporary = ".tessal-write-" + Uuid::random().text();
    FileDescriptor file;
    try {
        file = safe_file::openAt(parent.get(), temporary, O_WRONLY | O_CREAT | O_EXCL, mode);
    } catch (const SafeFileError&) {
        throw DevelopmentError("A safe source write could not be created.");
    }
    struct Cleanup {
        int parent;
        const std::string& name;
        ~Cleanup() { ::unlinkat(parent, name.c_str(), 0); }
    } cleanup{parent.get(), temporary};
    // The creation mode is narrowed by the umask; keep the bits asked for.
    ::fchmod(file.get(), mode);
    safe_file::writeAll(file.get(), data);
    safe_file::synchronize(file.get());
    task::checkCancellation();
    try {
        safe_file::renameAt(parent.get(), temporary, parent.get(), leaf);
    } catch (const SafeFileError&) {
        throw DevelopmentError("The source file could not be replaced atomically.");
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

std::string ProjectFiles::utf8Prefix(std::string_view bytes, std::size_t cap) {
    std::string_view prefix = bytes.substr(0, std::min(cap, bytes.size()));
    for (std::size_t drop = 0; drop <= 3 && drop <= prefix.size(); ++drop) {
        auto candidate = prefix.substr(0, prefix.size() - drop);
        if (text::isValidUtf8(candidate)) return std::string(candidate);
    }
    return {};
}

}  // namespace tessal
