/*
 * Reads Office inputs from a project and publishes new outputs into it without replacing anything.
 * Both directions go through parentOf, which vets the relative path and walks to its parent folder
 * descriptor by descriptor; later steps use that descriptor and the last component rather than the
 * full path. publish validates the artifacts, checks that the destination is free, and then takes
 * the single-file or the folder route. Each route prepares its content under a temporary name and
 * reveals it in one step, so the early check is a courtesy and the final no-replace step is what
 * protects existing files.
 */
#include "Development/Office/TessalOfficeWorkspace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <set>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Office/TessalOfficeLimits.h"
#include "Platform/AtomicFile.h"
#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "Platform/Uuid.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumPathBytes = 4096;
constexpr const char* kTemporaryPrefix = ".tessal-office-";

// Entries must be lower case, because they are compared with the lowercased name.
constexpr std::array<std::string_view, 16> kExcludedNames = {
    "node_modules",     "vendor",       "pods",      "carthage",   "build",   "dist",
    "deriveddata",      "__pycache__",  "venv",      "target",     "secrets", "credentials",
    "credentials.json", "secrets.json", "auth.json", "tokens.json"};

// The Office workspace's own rule for one path component or artifact name.
bool isUsableName(const std::string& name) {
    // The leading dot rule refuses hidden names and also "." and "..", so a path cannot climb out
    // of the project. The slash test matters for artifact names, which are not split into
    // components first.
    if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) return false;
    if (text::containsControlCharacters(name)) return false;
    std::string lower = text::lowercased(name);
    for (auto excluded : kExcludedNames) {
        if (lower == excluded) return false;
    }
    // Covers any extension: "Credentials.yaml" is refused, while "my-secrets.txt" passes.
    return !text::startsWith(lower, "credentials.") && !text::startsWith(lower, "secrets.");
}

// An open parent folder and the name inside it. The descriptor is owned here, so the folder stays
// open for as long as the value lives.
struct Parent {
    FileDescriptor descriptor;
    std::string leaf;
};

// Checks every component before opening anything, then opens the folders one level at a time. For
// "reports/2024/a.docx" it opens the root, "reports" and "2024", and returns "a.docx" as the leaf
// without testing whether it exists.
Parent parentOf(const std::filesystem::path& root, const std::string& path) {
    if (text::startsWith(path, "/") || path.size() > kMaximumPathBytes) {
        throw DevelopmentError("Use a relative Office path inside the selected project.");
    }
    // Empty components are kept so that "a//b" and "a/" are refused, not read as "a/b".
    auto components = text::split(path, "/");
    for (const auto& component : components) {
        if (!isUsableName(component)) {
            throw DevelopmentError(
                "Hidden, secret, generated and parent-directory paths cannot be used for Office processing.");
        }
    }
    FileDescriptor current;
    try {
        current = safe_file::openDirectory(root);
    } catch (const SafeFileError&) {
        throw DevelopmentError("The selected project folder is unavailable.");
    }
    // The bound leaves out the last component; a path with a single component skips the loop and
    // keeps the root as parent.
    for (std::size_t index = 0; index + 1 < components.size(); ++index) {
        try {
            // The next folder is opened through the current descriptor before the assignment
            // replaces it.
            current = safe_file::openDirectoryAt(current.get(), components[index]);
        } catch (const SafeFileError&) {
            throw DevelopmentError(
                "The parent folder must already exist inside this project and contain no symbolic links.");
        }
    }
    return {std::move(current), components.back()};
}

// A failed lookup leaves `missing` false, so a destination that cannot be examined is refused like
// one that exists.
void requireMissing(const Parent& parent) {
    bool missing = false;
    try {
        missing = !safe_file::statAt(parent.descriptor.get(), parent.leaf);
    } catch (const SafeFileError&) {
    }
    if (!missing) {
        throw DevelopmentError(
            "Choose a new output path. Office processing never replaces an existing file or folder.");
    }
}

// Accepts 1 to 20 artifacts, and more than one only for a folder. Names must be usable and
// distinct, data must not be empty, and the sizes together may reach 128 MiB but not exceed it.
void validateArtifacts(const TessalOfficePublication& publication) {
    const auto& artifacts = publication.artifacts;
    bool valid = !artifacts.empty() && artifacts.size() <= static_cast<std::size_t>(TessalOfficeLimits::maximumPages) &&
                 (artifacts.size() == 1 || publication.isDirectory);
    std::set<std::string> names;
    std::size_t total = 0;
    for (const auto& artifact : artifacts) {
        // Stops at the first failure, so the total grows by at most one artifact past the limit
        // before the loop ends.
        if (!valid) break;
        valid = isUsableName(artifact.name) && !artifact.data.empty() && names.insert(artifact.name).second;
        total += artifact.data.size();
        valid = valid && total <= TessalOfficeLimits::maximumOutputBytes;
    }
    if (!valid) throw DevelopmentError("The Office engine returned invalid or oversized output.");
}

// Creates `name` exclusively inside `folder` and writes `data` to storage.
void writeNewFile(int folder, const std::string& name, const std::string& data) {
    FileDescriptor file;
    try {
        // O_EXCL makes the call fail if the name is already taken, even by a dangling link.
        file = safe_file::openAt(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0600);
    } catch (const SafeFileError&) {
        throw DevelopmentError("An Office output could not be created exclusively.");
    }
    safe_file::writeAll(file.get(), data);
    try {
        safe_file::synchronize(file.get());
    } catch (const SafeFileError&) {
        throw DevelopmentError("The Office output could not be saved completely.");
    }
}

// Used while another error is being handled; a failed removal must not replace that error. Folders
// need AT_REMOVEDIR as the flag.
void removeQuietly(int folder, const std::string& name, int flags = 0) {
    try {
        safe_file::unlinkAt(folder, name, flags);
    } catch (const SafeFileError&) {
    }
}

// The file takes its name from the destination path; the artifact's own name is not used here.
std::vector<std::string> publishFile(const Parent& parent, const std::string& path,
                                     const TessalOfficeArtifact& artifact) {
    atomic_file::Writing writing;
    writing.temporaryPrefix = kTemporaryPrefix;
    writing.fill = [&](int file) { safe_file::writeAll(file, artifact.data); };
    // The last point at which cancelling can still prevent the file from appearing.
    writing.beforeRename = [](int) { task::checkCancellation(); };
    bool created = false;
    try {
        created = atomic_file::createAt(parent.descriptor.get(), parent.leaf, {}, writing);
    } catch (const AtomicWriteError& error) {
        switch (error.step()) {
            case AtomicWriteError::Step::createTemporary:
                throw DevelopmentError("An Office output could not be created exclusively.");
            case AtomicWriteError::Step::write:
            case AtomicWriteError::Step::flush:
                throw DevelopmentError("The Office output could not be saved completely.");
            case AtomicWriteError::Step::rename:
                // Leaves `created` false, so a failed final step is reported below in the same way
                // as a destination that is already taken.
                break;
        }
    }
    if (!created) {
        throw DevelopmentError("The output destination changed or already exists. Existing files were preserved.");
    }
    return {path};
}

// Fills a private temporary folder beside the destination and then renames it, so readers never
// see a partly filled folder under the final name. The temporary name must be unique, which
// publish ensures with a random UUID.
std::vector<std::string> publishFolder(const Parent& parent, const std::string& path,
                                       const std::vector<TessalOfficeArtifact>& artifacts,
                                       const std::string& temporary) {
    bool made = false;
    try {
        made = safe_file::makeDirectoryAt(parent.descriptor.get(), temporary, 0700);
    } catch (const SafeFileError&) {
    }
    if (!made) throw DevelopmentError("Could not prepare the preview folder.");
    FileDescriptor folder;
    try {
        folder = safe_file::openDirectoryAt(parent.descriptor.get(), temporary);
    } catch (const SafeFileError&) {
        removeQuietly(parent.descriptor.get(), temporary, AT_REMOVEDIR);
        throw DevelopmentError("Could not open the preview folder safely.");
    }
    try {
        for (const auto& artifact : artifacts) {
            task::checkCancellation();
            writeNewFile(folder.get(), artifact.name, artifact.data);
        }
        task::checkCancellation();
        try {
            safe_file::renameNoReplace(parent.descriptor.get(), temporary, parent.descriptor.get(), parent.leaf);
        } catch (const SafeFileError&) {
            throw DevelopmentError("The preview destination changed or already exists. Existing files were preserved.");
        }
    } catch (...) {
        // Removing a folder works only when it is empty, so the files go first. Names that were
        // not written yet simply fail to unlink and are ignored.
        for (const auto& artifact : artifacts) removeQuietly(folder.get(), artifact.name);
        folder.reset();
        removeQuietly(parent.descriptor.get(), temporary, AT_REMOVEDIR);
        throw;
    }
    std::vector<std::string> published;
    for (const auto& artifact : artifacts) published.push_back(path + "/" + artifact.name);
    return published;
}

}  // namespace

std::string TessalOfficeWorkspace::snapshot(const std::string& path) const {
    task::checkCancellation();
    Parent parent = parentOf(rootURL_, path);
    safe_file::OpenedFile file;
    try {
        file = safe_file::openForReadingAt(parent.descriptor.get(), parent.leaf);
    } catch (const SafeFileError&) {
        throw DevelopmentError("Choose a regular Office file inside this project.");
    }
    // The sign is tested before the cast, because a negative size would turn into a huge unsigned
    // number.
    if (!S_ISREG(file.status.st_mode) || file.status.st_size < 0 ||
        static_cast<std::size_t>(file.status.st_size) > TessalOfficeLimits::maximumInputBytes) {
        throw DevelopmentError("Office inputs must be regular files no larger than 64 MiB.");
    }
    // Asks for one byte more than the limit: if the file grew after its status was taken, the
    // result can reach 67,108,865 bytes and the next check notices it.
    std::string bytes = safe_file::readUpTo(file.descriptor.get(), TessalOfficeLimits::maximumInputBytes + 1,
                                            static_cast<std::size_t>(file.status.st_size));
    if (bytes.size() > TessalOfficeLimits::maximumInputBytes) {
        throw DevelopmentError("The Office input grew beyond 64 MiB.");
    }
    task::checkCancellation();
    return bytes;
}

// Lets a caller reject a bad destination before doing the costly work. It reserves nothing, so
// publish checks again.
void TessalOfficeWorkspace::validateDestination(const std::string& path) const {
    requireMissing(parentOf(rootURL_, path));
}

std::vector<std::string> TessalOfficeWorkspace::publish(const TessalOfficePublication& publication) const {
    task::checkCancellation();
    // Comes before any file system access, so bad output leaves the project untouched.
    validateArtifacts(publication);
    Parent parent = parentOf(rootURL_, publication.path);
    requireMissing(parent);
    if (publication.isDirectory) {
        return publishFolder(parent, publication.path, publication.artifacts, kTemporaryPrefix + Uuid::random().text());
    }
    return publishFile(parent, publication.path, publication.artifacts.front());
}

}  // namespace tessal
