/*
 * Reads one text file from a skill folder in three stages: the path is checked as text, the file
 * is opened through directory descriptors, and the bytes are checked last. A refused name, a
 * failed open and a non-regular file all give the same unavailableDocument error, so the caller
 * cannot tell them apart. Size and encoding have their own kinds.
 */
#include "TessalCore/Skills/TessalSkillResourceReader.h"

#include <fcntl.h>

#include <vector>

#include "Platform/Immortal.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillActivationError.h"
#include "TessalCore/Skills/TessalSkillRoot.h"

namespace tessal {
namespace {

// Being noreturn lets openStep and the catch blocks end with this call without returning a value.
[[noreturn]] void unavailable() {
    throw TessalSkillActivationError(TessalSkillActivationError::Kind::unavailableDocument);
}

bool refusedComponent(const std::string& component) {
    // The leading dot covers "." and ".." as well as hidden names, so no accepted path can climb
    // out of the folder by name.
    if (component.empty() || component.front() == '.') return true;
    if (component.find('\0') != std::string::npos || component.find('\\') != std::string::npos) return true;
    auto lowered = text::lowercased(component);
    if (TessalSkillResourceReader::credentialFiles().count(lowered) > 0) return true;
    auto dot = lowered.rfind('.');
    // The last extension decides, in lower case: "server.PEM" is refused, "keys.md" is not.
    if (dot != std::string::npos && dot > 0) {
        auto extension = lowered.substr(dot + 1);
        if (extension == "pem" || extension == "key" || extension == "p12" || extension == "pfx") return true;
    }
    return false;
}

FileDescriptor openStep(int directory, const std::string& name, int flags) {
    try {
        return safe_file::openAt(directory, name, flags);
    } catch (const SafeFileError&) {
        unavailable();
    }
}

}  // namespace

TessalSkillActivationError::TessalSkillActivationError(Kind kind)
    : Error(kind == Kind::unavailableDocument ? "The skill document is unavailable."
            : kind == Kind::invalidDocument   ? "The skill document is not valid UTF-8 text."
                                              : "The skill document exceeds the 64 KiB limit."),
      kind_(kind) {}

const std::set<std::string>& TessalSkillResourceReader::credentialFiles() {
    static const auto& names = immortal<std::set<std::string>>(
        {"auth.json", "credentials", "credentials.json", "credentials.yaml", "credentials.yml", "credentials.toml",
         "secrets.json", "secrets.yaml", "secrets.yml", "secrets.toml", "token", "token.txt", "tokens.json", "api_key",
         "api-key", "api_key.txt", "api-key.txt", "id_rsa", "id_ed25519"});
    return names;
}

std::string TessalSkillResourceReader::read(std::string_view relativePath, const std::filesystem::path& directory) {
    if (!directory.is_absolute() || text::startsWith(relativePath, "/") || relativePath.size() > maximumPathBytes) {
        unavailable();
    }
    auto components = text::split(relativePath, "/");
    for (const auto& component : components) {
        if (refusedComponent(component)) unavailable();
    }

    // All components but the last join the folder: "docs/a.md" under /skills/pdf walks to
    // /skills/pdf/docs, then opens "a.md" relative to that descriptor.
    std::string folder = standardizedSkillPath(directory).string();
    for (std::size_t index = 0; index + 1 < components.size(); ++index) folder += "/" + components[index];
    FileDescriptor current;
    try {
        current = safe_file::walk(folder).folder;
    } catch (const SafeFileError&) {
        unavailable();
    }

    // Without O_NONBLOCK, opening a FIFO that has no writer would hang. The type is then checked
    // on the open descriptor, so the file tested is the file read.
    FileDescriptor file = openStep(current.get(), components.back(), O_RDONLY | O_NONBLOCK);
    current.reset();
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) unavailable();

    // Asking for one byte more than the limit tells a file of exactly 65,536 bytes, which passes,
    // from a longer one, even if it grew after fstat.
    auto bytes = safe_file::readUpTo(file.get(), maximumFileBytes + 1, static_cast<std::size_t>(status.st_size));
    if (bytes.size() > maximumFileBytes) {
        throw TessalSkillActivationError(TessalSkillActivationError::Kind::truncatedDocument);
    }
    // NUL is valid UTF-8, so it needs its own test.
    if (!text::isValidUtf8(bytes) || bytes.find('\0') != std::string::npos) {
        throw TessalSkillActivationError(TessalSkillActivationError::Kind::invalidDocument);
    }
    return bytes;
}

}  // namespace tessal
