#include "Platform/Trash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>

#include "Platform/FileURL.h"
#include "Platform/SafeFile.h"
#include "Platform/StoragePaths.h"

namespace tessal::trash {
namespace {

constexpr int kMaximumAttempts = 10000;

void makeFolder(const std::filesystem::path& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        throw SafeFileError("Could not create the folder \"" + folder.string() + "\"", errno);
    }
}

std::string localTimestamp(Date date) {
    std::time_t seconds = static_cast<std::time_t>(date.unixSeconds());
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
    return buffer;
}

}  // namespace

std::filesystem::path homeTrashDirectory() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/') {
        return std::filesystem::path(data) / "Trash";
    }
    return StoragePaths::homeDirectory() / ".local/share/Trash";
}

std::filesystem::path moveToTrash(const std::filesystem::path& item, const std::filesystem::path& originalPath,
                                  Date deletedAt) {
    auto trash = homeTrashDirectory();
    StoragePaths::createPrivateDirectory(trash);
    makeFolder(trash / "files");
    makeFolder(trash / "info");
    auto info = safe_file::openDirectory(trash / "info");
    auto files = safe_file::openDirectory(trash / "files");
    std::string base = originalPath.filename().string();
    if (base.empty()) base = "item";
    const std::string record = "[Trash Info]\nPath=" + file_url::percentEncodedPath(originalPath.string()) +
                               "\nDeletionDate=" + localTimestamp(deletedAt) + "\n";
    for (int attempt = 1; attempt <= kMaximumAttempts; ++attempt) {
        std::string name = attempt == 1 ? base : base + "." + std::to_string(attempt);
        std::string infoName = name + ".trashinfo";
        FileDescriptor file;
        try {
            file = safe_file::openAt(info.get(), infoName, O_WRONLY | O_CREAT | O_EXCL, 0600);
        } catch (const SafeFileError& error) {
            if (error.code() == EEXIST) continue;
            throw;
        }
        try {
            safe_file::writeAll(file.get(), record);
            safe_file::synchronize(file.get());
            file.reset();
            safe_file::renameNoReplace(AT_FDCWD, item.string(), files.get(), name);
        } catch (const SafeFileError& error) {
            file.reset();
            ::unlinkat(info.get(), infoName.c_str(), 0);
            // A file in files/ without its info file (left by another program) holds the name.
            if (error.code() == EEXIST) continue;
            throw;
        }
        ::fsync(files.get());
        return trash / "files" / name;
    }
    throw SafeFileError("Could not find a free name in the Trash for \"" + base + "\"", EEXIST);
}

}  // namespace tessal::trash
