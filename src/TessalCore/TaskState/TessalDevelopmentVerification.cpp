#include "TessalCore/TaskState/TessalDevelopmentVerification.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "Platform/Text.h"

namespace tessal::TessalDevelopmentVerification {

namespace {

// The original source kinds, then their Linux counterparts (C and C++ headers and
// sources, JavaScript modules, Kotlin scripts, and Qt Designer, QML and CMake files in
// place of storyboards, xibs and Xcode projects).
constexpr std::array<std::string_view, 30> kSourceExtensions = {
    "swift", "m",   "mm", "h",   "kt",  "java", "py",         "js",  "jsx",     "ts",
    "tsx",   "rs",  "go", "c",   "cpp", "cs",   "storyboard", "xib", "pbxproj", "cc",
    "cxx",   "hpp", "hh", "hxx", "mjs", "cjs",  "kts",        "ui",  "qml",     "cmake"};

std::vector<std::string_view> words(std::string_view command) {
    std::vector<std::string_view> pieces;
    std::size_t index = 0;
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (index < command.size()) {
        while (index < command.size() && isSpace(command[index])) ++index;
        std::size_t start = index;
        while (index < command.size() && !isSpace(command[index])) ++index;
        if (index > start) pieces.push_back(command.substr(start, index - start));
    }
    return pieces;
}

std::string_view lastPathComponent(std::string_view word) {
    while (word.size() > 1 && word.back() == '/') word.remove_suffix(1);
    auto slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

bool anyLater(const std::vector<std::string_view>& pieces, std::initializer_list<std::string_view> wanted) {
    return std::any_of(pieces.begin() + 1, pieces.end(), [&](std::string_view piece) {
        return std::find(wanted.begin(), wanted.end(), piece) != wanted.end();
    });
}

bool anyPiece(const std::vector<std::string_view>& pieces, std::initializer_list<std::string_view> wanted) {
    return std::any_of(pieces.begin(), pieces.end(), [&](std::string_view piece) {
        return std::find(wanted.begin(), wanted.end(), piece) != wanted.end();
    });
}

bool isOneOf(std::string_view program, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), program) != names.end();
}

// The build and test tools of Linux projects. A request for the tool's version or help
// is never a check.
bool isLinuxCheck(std::string_view program, const std::vector<std::string_view>& pieces) {
    if (anyPiece(pieces, {"--version", "--help"})) return false;
    if (isOneOf(program, {"make", "ninja"})) return !anyPiece(pieces, {"-n", "clean"});
    if (program == "cmake") return anyLater(pieces, {"--build"});
    if (program == "ctest") return true;
    if (program == "meson") return anyLater(pieces, {"test", "compile"});
    if (isOneOf(program, {"cargo", "go"})) return anyLater(pieces, {"build", "test"});
    if (isOneOf(program, {"npm", "pnpm", "yarn"})) {
        if (pieces.size() < 2) return false;
        std::string_view action = pieces[1];
        if (action == "run" && pieces.size() >= 3) action = pieces[2];
        return action == "test" || action == "build";
    }
    if (isOneOf(program, {"mvn", "mvnw", "gradle", "gradlew"})) {
        return anyLater(pieces, {"test", "build", "check", "compile", "package", "verify"});
    }
    return false;
}

}  // namespace

bool isVerificationCommand(std::string_view command) {
    const std::vector<std::string_view> pieces = words(command);
    const std::string_view program = pieces.empty() ? std::string_view() : lastPathComponent(pieces.front());
    if (program == "swift" && anyLater(pieces, {"build", "test"})) return true;
    if (program == "swiftc" && !anyPiece(pieces, {"--version"})) return true;
    if (program == "xcodebuild" && !anyPiece(pieces, {"-version", "-list", "-showsdks"})) return true;
    if (!pieces.empty() && isLinuxCheck(program, pieces)) return true;
    // Node's own test runner counts wherever it stands in the line, like "-m unittest".
    return command.find("-m unittest") != std::string_view::npos ||
           command.find("node --test") != std::string_view::npos || program == "pytest";
}

bool requiresVerification(std::string_view path) {
    std::string_view name = lastPathComponent(path);
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string extension = text::lowercased(name.substr(dot + 1));
    return std::find(kSourceExtensions.begin(), kSourceExtensions.end(), extension) != kSourceExtensions.end();
}

}  // namespace tessal::TessalDevelopmentVerification
