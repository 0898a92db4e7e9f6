/*
 * Keeps the list of pending removals in a private folder and reads small files from it.
 * updateRemovals drives the whole cycle: open the folder, take the lock, read the list, change it
 * as a set and write it back. Files are checked through their open descriptors, not by name, so
 * the file that was checked is the one that is read.
 */
#include "TessalCore/Credentials/TessalLocalAuthSecureFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <set>

#include "Platform/AtomicFile.h"
#include "Platform/Json.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

constexpr const char* removalsName = "pending-removals.json";
constexpr const char* lockName = "pending-removals.lock";

[[noreturn]] void invalid() { throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration); }

// Releases the lock before the descriptors close, on every way out of an update.
struct HeldLock {
    int descriptor;
    ~HeldLock() { ::flock(descriptor, LOCK_UN); }
};

}  // namespace

std::optional<FileDescriptor> TessalLocalAuthSecureFiles::directoryDescriptor(const std::filesystem::path& folder,
                                                                              bool create) {
    std::string path = folder.string();
    if (path.empty() || path.front() != '/') invalid();
    FileDescriptor current;
    try {
        safe_file::WalkOptions options;
        options.create = create;
        current = safe_file::walk(folder, options).folder;
    } catch (const WalkError& error) {
        // A missing folder is an ordinary answer for a reader; with `create` on, the same error is
        // a failure.
        if (error.missing() && !create) return std::nullopt;
        invalid();
    }
    struct stat status {};
    // The mask keeps just the permission bits, so 0750 or 0755 fails. A folder with the wrong mode
    // is refused, not repaired.
    if (::fstat(current.get(), &status) != 0 || status.st_uid != ::getuid() || !S_ISDIR(status.st_mode) ||
        (status.st_mode & 0777) != 0700) {
        invalid();
    }
    return current;
}

// The one-link rule rejects a file that also has a second name. A negative size is ruled out
// before the cast, which would turn it into a huge number.
void TessalLocalAuthSecureFiles::validateFile(int descriptor, std::uint64_t maximumBytes) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || status.st_uid != ::getuid() || !S_ISREG(status.st_mode) ||
        (status.st_mode & 0777) != 0600 || status.st_nlink != 1 || status.st_size < 0 ||
        static_cast<std::uint64_t>(status.st_size) > maximumBytes) {
        invalid();
    }
}

std::optional<std::string> TessalLocalAuthSecureFiles::readFile(int directory, const std::string& name,
                                                                std::size_t maximumBytes) {
    FileDescriptor file;
    try {
        // O_NONBLOCK keeps the open from hanging on a FIFO under this name; validateFile then
        // rejects it as not regular.
        file = safe_file::openAt(directory, name, O_RDONLY | O_NONBLOCK);
    } catch (const SafeFileError& error) {
        if (error.code() == ENOENT) return std::nullopt;
        invalid();
    }
    validateFile(file.get(), maximumBytes);
    std::string bytes;
    // One byte more than a small cap lets a single read reveal an overlong file: a cap of 128
    // gives a buffer of 129. Caps of 4096 and above read in pieces of 4096.
    std::string buffer(std::min<std::size_t>(maximumBytes + 1, 4096), '\0');
    while (true) {
        ssize_t count = ::read(file.get(), buffer.data(), buffer.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            invalid();
        }
        if (count == 0) break;
        // The file grew after its check.
        if (bytes.size() + static_cast<std::size_t>(count) > maximumBytes) invalid();
        bytes.append(buffer.data(), static_cast<std::size_t>(count));
    }
    return bytes;
}

std::vector<Uuid> TessalLocalAuthSecureFiles::pendingRemovals(int directory) {
    std::optional<std::string> bytes = readFile(directory, removalsName, removalsCap);
    if (!bytes) return {};
    std::vector<Uuid> identifiers;
    try {
        Json array = json::parse(*bytes);
        json::requireArray(array);
        for (const Json& element : array) identifiers.push_back(json::asUuid(element));
    } catch (const DecodingError&) {
        invalid();
    }
    if (identifiers.size() > local_auth::maximumPendingRemovals) invalid();
    // Duplicates are refused, not merged: three entries with two alike give a set of two, and the
    // sizes differ.
    std::set<Uuid> seen(identifiers.begin(), identifiers.end());
    if (seen.size() != identifiers.size()) invalid();
    return identifiers;
}

void TessalLocalAuthSecureFiles::writeFile(int directory, std::string_view data) {
    atomic_file::Writing writing;
    writing.temporaryPrefix = "pending-removals.";
    try {
        atomic_file::replaceAt(directory, removalsName, data, writing);
    } catch (const AtomicWriteError&) {
        invalid();
    }
}

void TessalLocalAuthSecureFiles::updateRemovals(const std::filesystem::path& folder, const Uuid& connectionID,
                                                bool adding) {
    std::optional<FileDescriptor> directory = directoryDescriptor(folder, true);
    if (!directory) invalid();
    FileDescriptor lock;
    try {
        // The lock has a file of its own because writeFile replaces the list by a rename; a lock
        // on the old list would not hold back a writer that opens the new one.
        lock = safe_file::openAt(directory->get(), lockName, O_RDWR | O_CREAT | O_NONBLOCK, 0600);
    } catch (const SafeFileError&) {
        invalid();
    }
    // A cap of zero means the lock file must be empty.
    validateFile(lock.get(), 0);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw TessalLocalAuthError(TessalLocalAuthError::Kind::unavailable);
        invalid();
    }
    // Declared after `lock`, so it is destroyed first and unlocks while the descriptor is still
    // open.
    HeldLock held{lock.get()};

    // Read only once the lock is held; an earlier copy could lack another writer's change, and
    // writing it back would lose that change.
    std::vector<Uuid> current = pendingRemovals(directory->get());
    std::set<Uuid> identifiers(current.begin(), current.end());
    if (adding) {
        identifiers.insert(connectionID);
    } else {
        identifiers.erase(connectionID);
    }
    // Adding an identifier already listed leaves the size alone and passes even at 1000 entries; a
    // new one would make 1001 and is refused before the list is written.
    if (identifiers.size() > local_auth::maximumPendingRemovals) invalid();
    // A set of UUIDs is ordered by their bytes, which is the order of their upper-case texts.
    Json array = Json::array();
    for (const Uuid& identifier : identifiers) array.push_back(identifier.text());
    writeFile(directory->get(), json::writeCompact(array));
}

}  // namespace tessal
