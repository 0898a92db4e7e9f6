/*
 * Puts a fixed explanation in front of command output when a Simulator tool failed because it
 * could not reach its services. The command line is split into words to recognise the tool, then
 * the output is searched for a line that names a Simulator service together with a connection
 * failure. Both tests must hold, along with a nonzero exit code and no timeout; otherwise the
 * output is returned as it came. The helpers keep no state, so calls may come in any order.
 */
#include "TessalCore/TaskState/TessalDevelopmentSimulatorDiagnostic.h"

#include <algorithm>
#include <array>
#include <vector>

#include "Platform/Text.h"

namespace tessal::TessalDevelopmentSimulatorDiagnostic {

namespace {

constexpr std::string_view kExplanation =
    "Simulator command limitation: protected project commands cannot contact Apple's Simulator services. This "
    "connection failure does not establish a missing runtime or a broken Mac. Do not recommend a restart or runtime "
    "reinstall from this evidence alone, and do not retry through an unguarded launcher. If supplied, tessal_mac tools "
    "remain available for the user's authorized UI task: open the project in Xcode, inspect its actual controls, use "
    "native app menus, and capture its window. Their own macOS permissions and action reviews apply; they do not grant "
    "shell or Simulator-service access. Do not conclude that native app tools are unavailable from this command "
    "failure. Opening an app alone does not verify this project's build, a device boot, or the project's launch in a "
    "simulator; inspect the actual result.\n\n";

// Matched as substrings of lowercased output, so a new entry must be written in lower case. Broad
// entries such as "unavailable" are usable because the same line must also name a Simulator
// service.
constexpr std::array<std::string_view, 16> kConnectionPhrases = {"connection became invalid",
                                                                 "connection is invalid",
                                                                 "connection invalidated",
                                                                 "connection refused",
                                                                 "connection was refused",
                                                                 "refuses the connection",
                                                                 "unable to connect",
                                                                 "failed to connect",
                                                                 "could not connect",
                                                                 "cannot connect",
                                                                 "unavailable",
                                                                 "not available",
                                                                 "permission denied",
                                                                 "operation not permitted",
                                                                 "failed to initialize",
                                                                 "cannot subscribe"};

// Splits on whitespace and strips quotes from the ends of each word, without following shell
// quoting. `"/usr/bin/xcrun" simctl list` gives `/usr/bin/xcrun`, `simctl` and `list`, while a
// quoted phrase with a space becomes two words.
std::vector<std::string> pieces(std::string_view command) {
    std::vector<std::string> result;
    std::string current;
    auto flush = [&] {
        if (current.empty()) return;
        std::size_t begin = current.find_first_not_of("\"'");
        std::size_t end = current.find_last_not_of("\"'");
        // A word made of nothing but quotes is kept as an empty word, so the words after it keep
        // their positions.
        result.push_back(begin == std::string::npos ? std::string() : current.substr(begin, end - begin + 1));
        current.clear();
    };
    for (char32_t scalar : text::scalars(text::sanitizeUtf8(command))) {
        if (text::isWhitespace(scalar)) {
            flush();
        } else {
            current += text::fromScalar(scalar);
        }
    }
    flush();
    return result;
}

// Returns a view into `word`, so the string behind it must outlive the result.
std::string_view lastPathComponent(std::string_view word) {
    while (word.size() > 1 && word.back() == '/') word.remove_suffix(1);
    auto slash = word.rfind('/');
    return slash == std::string_view::npos ? word : word.substr(slash + 1);
}

// The first word decides which program runs. `/usr/bin/xcodebuild -version` matches by its last
// path component. For `xcrun`, a later word must equal a tool name exactly, so options may stand
// in between, as in `xcrun --sdk iphonesimulator simctl list`.
bool isSimulatorCommand(std::string_view command) {
    const std::vector<std::string> words = pieces(command);
    if (words.empty()) return false;
    std::string_view program = lastPathComponent(words.front());
    if (program == "xcodebuild" || program == "simctl") return true;
    return program == "xcrun" && std::any_of(words.begin() + 1, words.end(), [](const std::string& word) {
               return word == "xcodebuild" || word == "simctl";
           });
}

bool hasConnectionFailure(std::string_view output) {
    const std::string lowered = text::lowercased(text::sanitizeUtf8(output));
    for (const auto& line : text::split(lowered, "\n")) {
        // Carriage returns also end a line, so text that a progress display overwrote is judged
        // apart from what replaced it. The service name and the failure phrase must share one such
        // part: a service named on one line and "connection refused" on the next do not match.
        for (const auto& part : text::split(line, "\r")) {
            if (part.find("coresimulatorservice") == std::string::npos &&
                part.find("simdiskimaged") == std::string::npos) {
                continue;
            }
            for (std::string_view phrase : kConnectionPhrases) {
                if (part.find(phrase) != std::string::npos) return true;
            }
        }
    }
    return false;
}

}  // namespace

std::string contextualOutput(std::string_view output, const CommandResult& result) {
    // The cheap checks on the result come first, so the output is scanned only for a failed
    // Simulator command.
    if (result.exitCode == 0 || result.timedOut || !isSimulatorCommand(result.command) ||
        !hasConnectionFailure(output)) {
        return std::string(output);
    }
    return std::string(kExplanation) + std::string(output);
}

}  // namespace tessal::TessalDevelopmentSimulatorDiagnostic
