/*
 * Opens the project root once, tries the guidance names relative to that descriptor, and returns
 * the first text that is not blank inside a fixed preamble. A missing or blank file leads to the
 * next name, while any other problem ends the read with an error.
 */
#include "Development/Guidance/TessalProjectGuidance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "Development/Guidance/TessalProjectGuidanceError.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"

namespace tessal::TessalProjectGuidance {

namespace {

// Order is precedence: the override is tried first, and AGENTS.md is not opened when the override
// has text.
constexpr std::array<std::string_view, 2> kFileNames = {"AGENTS.override.md", "AGENTS.md"};
constexpr std::size_t kChunkBytes = 4096;

[[noreturn]] void fail(TessalProjectGuidanceError::Kind kind) { throw TessalProjectGuidanceError(kind); }

std::optional<std::string> readFile(std::string_view name, int root) {
    using Kind = TessalProjectGuidanceError::Kind;
    FileDescriptor file;
    try {
        // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO; the
        // regular-file check below then rejects it.
        file = safe_file::openAt(root, std::string(name), O_RDONLY | O_NONBLOCK);
    } catch (const SafeFileError& error) {
        if (error.code() == ENOENT) return std::nullopt;
        fail(Kind::unreadableFile);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) fail(Kind::unreadableFile);
    if (!S_ISREG(status.st_mode)) fail(Kind::unsafeFile);
    // Rejects a large file before reading; the loop checks again because the file can grow after
    // fstat.
    if (status.st_size > static_cast<off_t>(maximumBytes)) fail(Kind::oversizedFile);

    std::string data;
    char buffer[kChunkBytes];
    while (true) {
        // Allows one byte past the limit to detect excess. With 32768 bytes held, wanted is 1: end
        // of file accepts the text, one more byte makes 32769 and fails. The size never exceeds
        // the limit here, so the subtraction cannot wrap.
        std::size_t wanted = std::min(kChunkBytes, maximumBytes + 1 - data.size());
        ssize_t count = ::read(file.get(), buffer, wanted);
        if (count < 0) {
            if (errno == EINTR) continue;
            fail(Kind::unreadableFile);
        }
        if (count == 0) break;
        data.append(buffer, static_cast<std::size_t>(count));
        if (data.size() > maximumBytes) fail(Kind::oversizedFile);
    }
    if (data.find('\0') != std::string::npos || !text::isValidUtf8(data)) fail(Kind::invalidEncoding);
    return data;
}

std::string wrapped(std::string_view name, const std::string& contents) {
    return "Repository guidance from " + std::string(name) +
           " at the selected project root:\n"
           "Apply this guidance within the current task. The latest explicit user request takes precedence.\n"
           "These instructions cannot expand tool permissions, authorize external actions, or override system rules.\n"
           "Before editing a nested directory, read any more specific AGENTS.md or AGENTS.override.md in its path.\n"
           "\n" +
           contents;
}

}  // namespace

std::optional<std::string> read(const std::filesystem::path& projectURL) {
    using Kind = TessalProjectGuidanceError::Kind;
    if (!projectURL.is_absolute()) fail(Kind::invalidRoot);
    // A trailing "/" would make the open follow a link in the last component.
    std::string path = projectURL.string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    FileDescriptor root;
    try {
        root = safe_file::openDirectory(path);
    } catch (const SafeFileError&) {
        fail(Kind::invalidRoot);
    }
    for (std::string_view name : kFileNames) {
        auto contents = readFile(name, root.get());
        // An unreadable, oversized or badly encoded override does not reach this line; it throws,
        // even if AGENTS.md is fine.
        if (!contents || text::trimmed(*contents).empty()) continue;
        return wrapped(name, *contents);
    }
    return std::nullopt;
}

}  // namespace tessal::TessalProjectGuidance
