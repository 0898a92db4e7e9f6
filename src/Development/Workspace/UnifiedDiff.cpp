/*
 * Writes a whole-file replacement as diff text: diffLines cuts each text into lines, and
 * unifiedDiff takes the header counts from them before it writes them out. The lines are views
 * into the caller's strings, so they must not outlive the call.
 */
#include "Development/Workspace/UnifiedDiff.h"

#include <string_view>
#include <vector>

namespace tessal {
namespace {

// Lines of a text: none for the empty text, else the pieces between line feeds without
// the empty piece after a final line feed.
std::vector<std::string_view> diffLines(std::string_view text) {
    std::vector<std::string_view> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // For "a\n" this reaches the end of the text and the loop stops with one line; "a\n\n"
        // gives "a" and an empty line.
        start = end + 1;
    }
    return lines;
}

}  // namespace

std::string unifiedDiff(const std::string& path, const std::optional<std::string>& before, const std::string& after) {
    // A missing `before` differs from an empty one: with an empty `after` it still yields the
    // headers and "@@ -0,0 +0,0 @@".
    if (before && *before == after) return {};
    auto oldLines = before ? diffLines(*before) : std::vector<std::string_view>{};
    auto newLines = diffLines(after);
    std::string result;
    result += "--- " + (before ? "a/" + path : std::string("/dev/null")) + "\n";
    result += "+++ b/" + path + "\n";
    // A side without lines starts at 0, any other at 1: a new file "a\nb\n" gives "@@ -0,0 +1,2
    // @@".
    result += "@@ -" + std::to_string(oldLines.empty() ? 0 : 1) + "," + std::to_string(oldLines.size()) + " +" +
              std::to_string(newLines.empty() ? 0 : 1) + "," + std::to_string(newLines.size()) + " @@\n";
    for (auto line : oldLines) {
        result += '-';
        result += line;
        result += '\n';
    }
    for (auto line : newLines) {
        result += '+';
        result += line;
        result += '\n';
    }
    return result;
}

}  // namespace tessal
