/*
 * Loads a package tree into memory under fixed limits, and later writes that same content
 * elsewhere. Reading recurses through open folders, sorts the result and then checks the top-level
 * SKILL.md, so a package is returned only after the whole tree has passed. Writing relies on the
 * sorted folder list to create parents before their children.
 */
#include "TessalCore/Skills/TessalSkillInstallationPackage.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "Platform/SafeFile.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillInstallError.h"
#include "TessalCore/Skills/TessalSkillInstallationFilesystem.h"
#include "TessalCore/Skills/TessalSkillMetadataParser.h"

namespace tessal {
namespace {

using Kind = TessalSkillInstallError::Kind;
using Filesystem = TessalSkillInstallationFilesystem;

void checkDocument(const TessalSkillInstallationPackage& package, std::string_view identifier) {
    // The comparison is with the whole relative path, so a SKILL.md in a subfolder doesn't count.
    auto document =
        std::find_if(package.files.begin(), package.files.end(),
                     [](const TessalSkillInstallationFile& file) { return file.relativePath == "SKILL.md"; });
    if (document == package.files.end()) throw TessalSkillInstallError(Kind::invalidPackage);
    const std::string& text = document->content;
    if (!text::isValidUtf8(text) || text.find('\0') != std::string::npos) {
        throw TessalSkillInstallError(Kind::invalidPackage);
    }
    // Line endings are normalised just for this test, so "---\r\n" is accepted as an opening and
    // the stored bytes stay as they were.
    if (!text::startsWith(text::replacingAll(text, "\r\n", "\n"), "---\n")) {
        throw TessalSkillInstallError(Kind::invalidPackage);
    }
    auto metadata = TessalSkillMetadataParser::parse(text, identifier);
    if (!metadata || metadata->name != identifier || metadata->description.empty()) {
        throw TessalSkillInstallError(Kind::invalidPackage);
    }
}

}  // namespace

TessalSkillInstallationPackage TessalSkillInstallationPackage::read(int descriptor, std::string_view identifier) {
    TessalSkillInstallationPackage package;
    package.collect(descriptor, "");
    // Sorting per folder is not enough: the walk yields "a/x" before "a-b", yet "-" sorts before
    // "/". One order over full paths lets equal packages compare equal, and puts "a" before "a/b".
    std::sort(package.directories.begin(), package.directories.end());
    std::sort(package.files.begin(), package.files.end(),
              [](const auto& a, const auto& b) { return a.relativePath < b.relativePath; });
    checkDocument(package, identifier);
    return package;
}

void TessalSkillInstallationPackage::collect(int descriptor, const std::string& prefix) {
    for (const auto& name : Filesystem::entries(descriptor)) {
        task::checkCancellation();
        // Folders and files share this limit across the whole tree, while the limit in entries
        // applies to one folder.
        if (directories.size() + files.size() >= maximumEntries) throw TessalSkillInstallError(Kind::packageTooLarge);
        std::string relative = prefix.empty() ? name : prefix + "/" + name;
        // Depth is the number of components: "a/b/c.txt" has two slashes and so depth 3. The bound
        // also limits the recursion.
        auto depth = static_cast<std::size_t>(std::count(relative.begin(), relative.end(), '/')) + 1;
        if (relative.size() > maximumPathBytes || depth > maximumDepth) {
            throw TessalSkillInstallError(Kind::packageTooLarge);
        }
        std::optional<struct stat> found;
        try {
            found = safe_file::statAt(descriptor, name);
        } catch (const SafeFileError& error) {
            throw SafeFileError("Could not examine \"" + name + "\"", error.code());
        }
        if (!found) throw SafeFileError("Could not examine \"" + name + "\"", ENOENT);
        const struct stat& status = *found;
        if (S_ISDIR(status.st_mode)) {
            FileDescriptor child = Filesystem::openChildDirectory(name, descriptor);
            directories.push_back(relative);
            collect(child.get(), relative);
        } else if (S_ISREG(status.st_mode)) {
            // The smaller document limit goes by name at any level, so a nested SKILL.md is held
            // to it as well.
            auto content =
                Filesystem::readFile(name, descriptor, name == "SKILL.md" ? maximumDocumentBytes : maximumFileBytes);
            // Tested before adding, so a total of exactly the maximum is accepted.
            if (totalBytes + content.size() > maximumTotalBytes) throw TessalSkillInstallError(Kind::packageTooLarge);
            totalBytes += content.size();
            files.push_back({relative, std::move(content)});
        } else if (S_ISLNK(status.st_mode)) {
            throw TessalSkillInstallError(Kind::unsafePath);
        } else {
            throw TessalSkillInstallError(Kind::invalidPackage);
        }
    }
}

void TessalSkillInstallationPackage::write(int descriptor) const {
    // Folders must exist before the files, since Filesystem::write opens a parent without creating
    // it. Empty folders are reproduced this way too.
    for (const auto& directory : directories) {
        task::checkCancellation();
        Filesystem::openRelativeDirectory(directory, descriptor, true);
    }
    for (const auto& file : files) {
        task::checkCancellation();
        Filesystem::write(file, descriptor);
    }
}

}  // namespace tessal
