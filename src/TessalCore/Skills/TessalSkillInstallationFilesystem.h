#pragma once

// The descriptor operations of the skill installer: every open is relative to an open
// folder and refuses links; failures are TessalSkillInstallError or SafeFileError (the
// system call's error number).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/SafeFile.h"
#include "TessalCore/Skills/TessalSkillInstallationPackage.h"

namespace tessal {

class TessalSkillInstallationFilesystem {
public:
    // Refuses (unsafePath) an empty name, "." or "..", and names holding "/", "\" or NUL.
    static void validate(std::string_view name);
    // Opens an absolute path from "/" component by component; missing folders are made
    // with mode 0700 when `create` is set. A link anywhere is unsafePath.
    static FileDescriptor openDirectory(const std::filesystem::path& path, bool create);
    // The same below `descriptor` (which stays open); an empty path gives a duplicate.
    static FileDescriptor openRelativeDirectory(std::string_view path, int descriptor, bool create);
    static FileDescriptor openChildDirectory(const std::string& name, int descriptor);
    // The folder's names, sorted; each valid UTF-8 and passing `validate`; at most 1,024.
    static std::vector<std::string> entries(int descriptor);
    // A regular file's content of at most `limit` bytes, read in chunks.
    static std::string readFile(const std::string& name, int descriptor, std::size_t limit);
    // Creates the file exclusively (0600) in its existing parent folder and writes it.
    static void write(const TessalSkillInstallationFile& file, int descriptor);
    // Whether anything (a link included) has the name.
    static bool exists(const std::string& name, int descriptor);
    // Removes the staging folder `name`, but only when it is still the folder that
    // `staging` holds open.
    static void removeStaging(const std::string& name, int descriptor, int staging);

private:
    static void removeContents(int descriptor);
};

}  // namespace tessal
