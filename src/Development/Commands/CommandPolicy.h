#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

// What a project command may be. A command is one line split into words without any
// shell (quoting is handled here and nothing is ever expanded), checked against tables
// of refused command families, and looked up only in the system's folders or, for a
// relative name with a slash, inside the project. Refusals throw DevelopmentError.
namespace CommandPolicy {

inline constexpr std::size_t maximumCommandBytes = 8000;

// System folders searched for a bare executable name, in order.
const std::vector<std::string>& searchFolders();

// Splits the line into words (argument 0 is the executable as typed).
std::vector<std::string> arguments(std::string_view command);

// Refuses network, destructive and system-control programs, Git mutations, dependency
// downloads and remote registry operations.
void validate(const std::vector<std::string>& arguments);

// The reason why the line needs the user's review, or nullopt when it may run without.
// "No review" is only ever given to a trusted system executable found by the lookup,
// never to a program inside the project, and never to a Git option that starts a
// configured program or writes a file. Never throws.
std::optional<std::string> approvalRequirement(std::string_view command);

// The same for the line run in the project at `root`: a Git command is reviewed as well
// when the repository's own configuration names a program (see GitConfiguration).
std::optional<std::string> approvalRequirement(std::string_view command, const std::filesystem::path& root);

// The absolute path of the program to run, symbolic links resolved, validated again
// under the name of the file actually found.
std::string executable(const std::string& name, const std::vector<std::string>& arguments,
                       const std::filesystem::path& root);

// True when `resolvedPath` is one of the trusted system executables.
bool isTrustedExecutable(const std::string& resolvedPath);

// A read-only Git inspection command that does not redirect the repository, start a
// configured program or write a file.
bool isGitInspectionCommand(std::string_view command);

}  // namespace CommandPolicy
}  // namespace tessal
