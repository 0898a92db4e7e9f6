#include "TessalCore/Credentials/TessalLocalAuthSecureFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "Platform/Json.h"
#include "TessalCore/Credentials/TessalLocalAuthError.h"
#include "TessalCore/Credentials/TessalLocalAuthServiceValues.h"

namespace tessal {
namespace {

constexpr const char* removalsName = "pending-removals.json";
constexpr const char* lockName = "pending-removals.lock";

[[noreturn]] void invalid() { throw TessalLocalAuthError(TessalLocalAuthError::Kind::invalidConfiguration); }

int openDirectoryAt(int parent, const char* name) {
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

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
    FileDescriptor current(openDirectoryAt(AT_FDCWD, "/"));
    if (!current) invalid();
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string piece = path.substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        if (piece == "." || piece == "..") invalid();
        int next = openDirectoryAt(current.get(), piece.c_str());
        if (next < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), piece.c_str(), 0700) != 0 && errno != EEXIST) invalid();
            next = openDirectoryAt(current.get(), piece.c_str());
        }
        if (next < 0) {
            if (errno == ENOENT && !create) return std::nullopt;
            invalid();
        }
        current = FileDescriptor(next);
    }
    struct stat status {};
    if (::fstat(current.get(), &status) != 0 || status.st_uid != ::getuid() || !S_ISDIR(status.st_mode) ||
        (status.st_mode & 0777) != 0700) {
        invalid();
    }
    return current;
}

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
    FileDescriptor file(::openat(directory, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return std::nullopt;
        invalid();
    }
    validateFile(file.get(), maximumBytes);
    std::string bytes;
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
    std::set<Uuid> seen(identifiers.begin(), identifiers.end());
    if (seen.size() != identifiers.size()) invalid();
    return identifiers;
}

void TessalLocalAuthSecureFiles::writeFile(int directory, std::string_view data) {
    std::string temporary = "pending-removals." + Uuid::random().text() + ".tmp";
    FileDescriptor file(
        ::openat(directory, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) invalid();
    auto fail = [&]() {
        file.reset();
        ::unlinkat(directory, temporary.c_str(), 0);
        invalid();
    };
    std::size_t written = 0;
    while (written < data.size()) {
        ssize_t count = ::write(file.get(), data.data() + written, data.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) fail();
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.get()) != 0) fail();
    if (::renameat(directory, temporary.c_str(), directory, removalsName) != 0) fail();
    if (::fsync(directory) != 0) fail();
}

void TessalLocalAuthSecureFiles::updateRemovals(const std::filesystem::path& folder, const Uuid& connectionID,
                                                bool adding) {
    std::optional<FileDescriptor> directory = directoryDescriptor(folder, true);
    if (!directory) invalid();
    FileDescriptor lock(
        ::openat(directory->get(), lockName, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) invalid();
    validateFile(lock.get(), 0);
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) throw TessalLocalAuthError(TessalLocalAuthError::Kind::unavailable);
        invalid();
    }
    HeldLock held{lock.get()};

    std::vector<Uuid> current = pendingRemovals(directory->get());
    std::set<Uuid> identifiers(current.begin(), current.end());
    if (adding) {
        identifiers.insert(connectionID);
    } else {
        identifiers.erase(connectionID);
    }
    if (identifiers.size() > local_auth::maximumPendingRemovals) invalid();
    // A set of UUIDs is ordered by their bytes, which is the order of their upper-case texts.
    Json array = Json::array();
    for (const Uuid& identifier : identifiers) array.push_back(identifier.text());
    writeFile(directory->get(), json::writeCompact(array));
}

}  // namespace tessal
