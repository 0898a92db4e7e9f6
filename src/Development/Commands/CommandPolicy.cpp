/*
 * Splits a command line into words without a shell, refuses whole families of programs, finds the
 * file to run and tells whether the user must review the line first. A line goes through
 * arguments, then validate; the approval check adds the lookup in executable, which validates
 * again under the name of the resolved file. Refusals travel as DevelopmentError, which the
 * approval and inspection checks turn into an answer instead of letting it out. The tables are
 * built on first use and only read afterwards.
 */
#include "Development/Commands/CommandPolicy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <set>

#include "Development/Basics/DevelopmentError.h"
#include "Development/Commands/GitConfiguration.h"
#include "Platform/Immortal.h"
#include "Platform/SafeFile.h"
#include "Platform/Text.h"
#include "TessalLocalization/TessalProjectApprovalText.h"

namespace tessal::CommandPolicy {
namespace {

// Entries must be lower case, because validate lowercases the last path component before the
// lookup: "/usr/bin/CURL" is matched as "curl". Shells and env would start a further program whose
// name is never compared with this table, so they have to be refused themselves.
const std::set<std::string, std::less<>>& denied() {
    static const auto& table = immortal<std::set<std::string, std::less<>>>(
        {"curl", "wget", "ssh", "scp", "sftp", "rsync", "ftp", "nc", "ncat", "netcat", "socat", "telnet", "gh", "glab",
         "npx", "sudo", "doas", "rm", "rmdir", "mv", "dd", "chmod", "chown", "chflags", "diskutil", "launchctl",
         "osascript", "open", "security", "defaults", "sh", "bash", "zsh", "fish", "env", "eval", "kill", "killall",
         "pkill",
         // The desktop's own system-control programs.
         "xdg-open", "gio", "systemctl", "loginctl", "dbus-send", "gdbus", "busctl", "secret-tool", "pkexec", "su",
         "flatpak-spawn"});
    return table;
}

// An entry added here is permitted by validate and may also run without review, so it must be a
// subcommand that changes nothing. The match is exact and case-sensitive.
const std::set<std::string, std::less<>>& gitReads() {
    static const auto& table = immortal<std::set<std::string, std::less<>>>(
        {"status", "diff", "show", "log", "rev-parse", "ls-files", "ls-tree", "check-ignore", "describe"});
    return table;
}

const std::set<std::string, std::less<>>& packageManagers() {
    static const auto& table = immortal<std::set<std::string, std::less<>>>(
        {"npm", "pnpm", "yarn", "pip", "pip3", "uv", "brew", "gem", "cargo"});
    return table;
}

// Compared with every argument after the program, not just the first, so "npm run update" is
// refused along with "npm update".
const std::set<std::string, std::less<>>& registrySubcommands() {
    static const auto& table = immortal<std::set<std::string, std::less<>>>(
        {"install", "add", "update", "upgrade", "publish", "login", "fetch", "download", "search", "outdated", "audit",
         "exec", "dlx"});
    return table;
}

// Also looked for at any position, which is how "swift package resolve" is caught at its third
// word.
const std::set<std::string, std::less<>>& swiftDependencySubcommands() {
    static const auto& table =
        immortal<std::set<std::string, std::less<>>>({"resolve", "update", "fetch", "add-dependency"});
    return table;
}

const std::set<std::string, std::less<>>& refusedXcodebuildFlags() {
    static const auto& table = immortal<std::set<std::string, std::less<>>>(
        {"-resolvePackageDependencies", "-downloadPlatform", "-downloadAllPlatforms", "-allowProvisioningUpdates"});
    return table;
}

// Compared with the first argument only; "swift run" is not listed and therefore goes to review.
const std::set<std::string, std::less<>>& swiftWithoutReview() {
    static const auto& table = immortal<std::set<std::string, std::less<>>>({"build", "test", "--version"});
    return table;
}

constexpr std::array<std::string_view, 6> kGitRedirectingOptions = {"-C",          "-c",          "--git-dir",
                                                                    "--work-tree", "--namespace", "--exec-path"};

// Options that make Git run a program named by the repository's own configuration.
constexpr std::array<std::string_view, 2> kGitProgramOptions = {"--ext-diff", "--textconv"};

// The option of diff, show and log that writes the output to a file.
constexpr std::string_view kGitOutputOption = "--output";

// Trusted system executables; compared after resolving their links.
constexpr std::array<const char*, 4> kTrustedExecutables = {"/usr/bin/git", "/usr/bin/python3", "/usr/bin/python",
                                                            "/usr/bin/swift"};

const char* kOperatorMessage =
    "Shell operators, redirects, pipelines and background commands are unsupported. Run one executable with arguments.";

// Asked only outside quotes and escapes. "$", "*" and parentheses are not operators here and end
// up in the words as ordinary characters, since nothing expands them.
bool isOperator(char32_t c) { return c == U';' || c == U'|' || c == U'&' || c == U'<' || c == U'>' || c == U'`'; }

// The last path component of `name` read as a file path.
std::string lastComponent(std::string_view name) {
    // Trailing slashes go first, so "/usr/bin/git/" gives "git". A lone "/" stays as it is, and a
    // name without a slash comes back whole.
    std::string text(name);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    auto slash = text.rfind('/');
    if (slash == std::string::npos || text == "/") return text;
    return text.substr(slash + 1);
}

std::string lowercasedName(const std::string& argument0) { return text::lowercased(lastComponent(argument0)); }

bool isExecutableFile(const std::string& path) {
    // stat follows links, so a link to a program counts. The test for a regular file is needed
    // because folders usually carry the execute permission too.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// A Git option that starts a configured program or writes a file, which no read-only
// inspection does.
bool hasGitProgramOrFileOption(const std::vector<std::string>& args) {
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string_view arg = args[i];
        for (auto option : kGitProgramOptions) {
            if (arg == option) return true;
        }
        // "--output=FILE", "--output FILE", and any shortening of the name a Git might accept.
        auto name = arg.substr(0, arg.find('='));
        // "--out=x" is cut to "--out", which is a leading part of "--output" and so counts. The
        // minimum of four characters keeps out the bare "--" that ends the options, which is a
        // leading part as well.
        if (name.size() >= 4 && kGitOutputOption.substr(0, name.size()) == name) return true;
        bool diffLike = args[1] == "diff" || args[1] == "show" || args[1] == "log";
        if (diffLike && i >= 2 && arg.substr(0, 2) == "-o") return true;
    }
    return false;
}

}  // namespace

const std::vector<std::string>& searchFolders() {
    static const auto& folders =
        immortal<std::vector<std::string>>({"/usr/bin", "/bin", "/usr/sbin", "/sbin", "/usr/local/bin"});
    return folders;
}

// Walks the line one character at a time, keeping a pending escape, the open quote and whether a
// word has begun. Pieces that touch join, so a"b c"d becomes the single word "ab cd". The flag
// `started` is separate from the word's length so that a pair of empty quotes still yields an
// empty argument.
std::vector<std::string> arguments(std::string_view command) {
    if (command.empty() || command.size() > maximumCommandBytes) throw DevelopmentError("Use a command under 8 KB.");
    std::vector<std::string> words;
    std::string word;
    bool started = false;
    char32_t quote = 0;
    bool escaped = false;
    for (char32_t c : text::scalars(command)) {
        if (escaped) {
            word += text::fromScalar(c);
            escaped = false;
            started = true;
            continue;
        }
        // Single quotes keep the backslash. Elsewhere, double quotes included, it disappears and
        // the next character is taken literally, so "\n" becomes the letter n and not a line feed.
        if (c == U'\\') {
            if (quote == U'\'') {
                word += '\\';
            } else {
                escaped = true;
                started = true;
            }
            continue;
        }
        // Handled ahead of the operator test, which is why "a|b" in quotes is an ordinary
        // argument.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                word += text::fromScalar(c);
            }
            continue;
        }
        if (c == U'\'' || c == U'"') {
            quote = c;
            started = true;
            continue;
        }
        if (c == U'\n' || c == U'\r' || c == 0 || isOperator(c)) throw DevelopmentError(kOperatorMessage);
        if (text::isWhitespace(c)) {
            if (started) {
                words.push_back(std::move(word));
                word.clear();
                started = false;
            }
            continue;
        }
        word += text::fromScalar(c);
        started = true;
    }
    if (escaped || quote != 0) throw DevelopmentError("The command contains an unfinished quote or escape.");
    if (started) words.push_back(std::move(word));
    // An empty first word, as in "" followed by arguments, names no program and is refused like an
    // empty line.
    if (words.empty() || words.front().empty()) throw DevelopmentError("Enter an executable and its arguments.");
    return words;
}

// Looks at the words alone and never at the disk. A link called "tool" that leads to curl passes
// here and is refused only when executable calls this again with the name of the resolved file, so
// both passes are needed.
void validate(const std::vector<std::string>& args) {
    if (args.empty()) throw DevelopmentError("Enter an executable and its arguments.");
    std::string name = lowercasedName(args[0]);
    if (denied().count(name) || text::startsWith(name, "git-remote-")) {
        throw DevelopmentError("Network, destructive and system-control commands are unavailable in project mode.");
    }
    if (name == "git") {
        // The subcommand has to follow the program directly: "git -C dir status" is refused
        // because "-C" is looked up as the subcommand.
        if (args.size() < 2 || !gitReads().count(args[1])) {
            throw DevelopmentError(
                "Project mode supports read-only Git inspection. Commits, resets, pushes and other Git mutations are "
                "unavailable.");
        }
    }
    auto anyFrom1 = [&](const std::set<std::string, std::less<>>& table) {
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (table.count(args[i])) return true;
        }
        return false;
    };
    if (packageManagers().count(name) && anyFrom1(registrySubcommands())) {
        throw DevelopmentError("Dependency downloads and remote registry operations are unavailable.");
    }
    if (name == "swift" && anyFrom1(swiftDependencySubcommands())) {
        throw DevelopmentError("Dependency resolution and downloads are unavailable offline.");
    }
    if (name == "xcodebuild" && anyFrom1(refusedXcodebuildFlags())) {
        throw DevelopmentError(
            "Downloading SDKs, resolving remote packages and updating signing credentials are unavailable.");
    }
}

std::optional<std::string> approvalRequirement(std::string_view command) {
    std::vector<std::string> args;
    try {
        args = arguments(command);
        validate(args);
    } catch (const DevelopmentError&) {
        return TessalProjectApprovalText::commandNotPermitted();
    }
    // Keeps the case as typed, unlike validate: "GIT status" is not refused, but it does not match
    // "git" below and is left for review.
    std::string name = lastComponent(args[0]);
    std::string subcommand = args.size() > 1 ? args[1] : std::string();
    bool noReview = false;
    if (name == "swift" && swiftWithoutReview().count(subcommand)) {
        noReview = true;
    } else if (name == "xcodebuild") {
        noReview = true;
        for (const auto& arg : args) {
            if (arg == "archive" || arg == "-exportArchive") noReview = false;
        }
    } else if ((name == "python" || name == "python3") && args.size() >= 3 && args[1] == "-m" &&
               args[2] == "unittest") {
        noReview = true;
    } else if (name == "git" && gitReads().count(subcommand) && !hasGitProgramOrFileOption(args)) {
        noReview = true;
    }
    if (noReview) {
        // Decided on the program that would actually run: a bare name found in the system
        // folders (or an absolute path) that resolves to a trusted executable.
        bool relativeWithSlash = args[0].find('/') != std::string::npos && args[0].front() != '/';
        // A path such as "tools/git" depends on the project and stays under review. For the bare
        // and absolute names that go on, executable does not use its root, so the "/" passed has
        // no effect.
        if (!relativeWithSlash) {
            // A failed lookup, or a refusal under the resolved name, falls through to the review
            // answer.
            try {
                std::vector<std::string> rest(args.begin() + 1, args.end());
                if (isTrustedExecutable(executable(args[0], rest, "/"))) return std::nullopt;
            } catch (const DevelopmentError&) {
            }
        }
    }
    return TessalProjectApprovalText::commandMayChangeProjectFiles();
}

std::optional<std::string> approvalRequirement(std::string_view command, const std::filesystem::path& root) {
    // Only a line that the first overload lets through without review goes on to the repository's
    // configuration, so this overload can add a review but never remove one.
    auto reason = approvalRequirement(command);
    if (reason) return reason;
    // Any standard exception while the configuration is read ends at the last return, so an
    // unanswered question means review.
    try {
        auto args = arguments(command);
        if (lastComponent(args[0]) != "git" || !GitConfiguration::ofRepositoryAt(root).namesProgram()) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
    }
    return TessalProjectApprovalText::commandMayChangeProjectFiles();
}

std::string executable(const std::string& name, const std::vector<std::string>& args,
                       const std::filesystem::path& root) {
    std::vector<std::string> candidates;
    if (name.find('/') != std::string::npos) {
        if (name.front() == '/') {
            candidates.push_back(name);
        } else {
            candidates.push_back((root / name).string());
        }
    } else {
        for (const auto& folder : searchFolders()) candidates.push_back(folder + "/" + name);
    }
    // The first candidate that is executable and resolves decides. If validate refuses it, the
    // exception leaves the loop and later folders are not tried.
    for (const auto& candidate : candidates) {
        if (!isExecutableFile(candidate)) continue;
        auto resolved = safe_file::resolvedPath(candidate);
        if (!resolved) continue;
        std::vector<std::string> list;
        list.push_back(lastComponent(*resolved));
        list.insert(list.end(), args.begin(), args.end());
        validate(list);
        return *resolved;
    }
    throw DevelopmentError("This executable is not installed locally: " + name);
}

bool isTrustedExecutable(const std::string& resolved) {
    for (const char* trusted : kTrustedExecutables) {
        if (resolved == trusted) return true;
        // The argument has its links resolved already, so each listed path is resolved too. Where
        // /usr/bin/python3 links to /usr/bin/python3.12, the latter is what executable returns,
        // and it matches here through the link's target.
        if (auto target = safe_file::resolvedPath(trusted); target && *target == resolved) return true;
    }
    return false;
}

bool isGitInspectionCommand(std::string_view command) {
    std::vector<std::string> args;
    try {
        args = arguments(command);
        validate(args);
    } catch (const DevelopmentError&) {
        return false;
    }
    if (lowercasedName(args[0]) != "git") return false;
    if (args.size() > 1 && args[1] == "diff") {
        // With "--no-index", git diff compares two paths given by the caller instead of the
        // repository's content, so it is no inspection of the repository.
        for (std::size_t i = 2; i < args.size(); ++i) {
            if (args[i] == "--no-index") return false;
        }
    }
    if (hasGitProgramOrFileOption(args)) return false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        // Tested at every position, so "git diff -C", where the option asks for copy detection,
        // also answers false. The "=" test catches "--git-dir=/x" without matching a longer option
        // that merely begins alike.
        for (auto option : kGitRedirectingOptions) {
            if (args[i] == option) return false;
            if (args[i].size() > option.size() && text::startsWith(args[i], option) && args[i][option.size()] == '=') {
                return false;
            }
        }
    }
    return true;
}

}  // namespace tessal::CommandPolicy
