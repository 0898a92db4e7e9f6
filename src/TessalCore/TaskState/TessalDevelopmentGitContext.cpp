/*
 * Learns from the output of a failed Git inspection that the folder has no repository, and then
 * supplies the texts that replace further inspection. observe sets the flag that guidance and
 * skipReason read; until then both return nothing. No method here clears the flag, so the finding
 * lasts as long as the object.
 */
#include "TessalCore/TaskState/TessalDevelopmentGitContext.h"

#include <vector>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Text.h"

namespace tessal {

namespace {

bool isLineBreak(char32_t scalar) {
    return scalar == U'\n' || scalar == U'\r' || scalar == 0x0B || scalar == 0x0C || scalar == 0x85 ||
           scalar == 0x2028 || scalar == 0x2029;
}

std::vector<std::string> lines(std::string_view output) {
    std::vector<std::string> result;
    std::vector<char32_t> current;
    auto flush = [&] {
        std::size_t begin = 0;
        std::size_t end = current.size();
        while (begin < end && (current[begin] == U' ' || current[begin] == U'\t')) ++begin;
        while (end > begin && (current[end - 1] == U' ' || current[end - 1] == U'\t')) --end;
        // Emptiness is tested before trimming: an empty line adds nothing, while a line of blanks
        // adds an empty string. This also lets "\r\n" count as two breaks without producing an
        // extra entry.
        if (!current.empty()) result.push_back(text::fromScalars({current.begin() + begin, current.begin() + end}));
        current.clear();
    };
    for (char32_t scalar : text::scalars(text::sanitizeUtf8(output))) {
        if (isLineBreak(scalar)) {
            flush();
        } else {
            current.push_back(scalar);
        }
    }
    // The last line may have no break after it, so it is flushed here.
    flush();
    return result;
}

}  // namespace

std::optional<std::string> TessalDevelopmentGitContext::guidance() const {
    if (!repositoryUnavailable) return std::nullopt;
    return "The selected project folder is not a Git repository. Git inspection is optional for this task and is "
           "unavailable for this run. Do not repeat Git inspection commands. Continue with project file inspection, "
           "required edits, and appropriate local build or test tools. Do not initialize a repository merely to "
           "unblock this task: that requires explicit user authorization, and the current project command tools "
           "support read-only Git inspection only. Preserve all other task, command, and verification requirements.";
}

std::optional<std::string> TessalDevelopmentGitContext::skipReason(std::string_view command) const {
    if (!repositoryUnavailable || !DevelopmentWorkspace::isGitInspectionCommand(std::string(command))) {
        return std::nullopt;
    }
    return "Not executed: Git inspection was previously detected as unavailable because the selected project folder "
           "is not a Git repository. Continue the task using project files and appropriate local build or test tools. "
           "This skipped inspection is not a successful command or verification result.";
}

bool TessalDevelopmentGitContext::observe(const CommandResult& result) {
    // Once the flag is set, later proofs return false, so a caller sees true a single time.
    if (repositoryUnavailable) return false;
    if (result.exitCode != 128 || result.timedOut || !DevelopmentWorkspace::isGitInspectionCommand(result.command)) {
        return false;
    }
    for (const auto& line : lines(result.output)) {
        // The message must begin the trimmed line, so text that quotes it further in does not
        // count. The second form accepts Git's longer message, "fatal: not a git repository (or
        // any of the parent directories): .git".
        if (line == "fatal: not a git repository" || text::startsWith(line, "fatal: not a git repository (")) {
            repositoryUnavailable = true;
            return true;
        }
    }
    return false;
}

}  // namespace tessal
