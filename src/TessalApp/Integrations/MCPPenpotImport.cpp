/*
 * Splits the text at newlines and carries one flag from line to line: whether the table header met
 * last was the Penpot one. Under that header a url line with a quoted value replaces the earlier
 * find, and a line that fails a test is passed over without an error.
 */
#include "TessalApp/Integrations/MCPPenpotImport.h"

namespace tessal::MCPPenpotImport {
namespace {

std::string_view trimmedSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<std::string> url(std::string_view configuration) {
    bool inSection = false;
    std::optional<std::string> found;
    std::size_t start = 0;
    while (start <= configuration.size()) {
        const auto end = configuration.find('\n', start);
        const auto line = trimmedSpacesAndTabs(
            configuration.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        // One past the size ends the loop after a last line without a newline; the plain size
        // would go round forever.
        start = end == std::string_view::npos ? configuration.size() + 1 : end + 1;
        if (line.substr(0, 1) == "[") {
            // The header must match to the letter: "[mcp_servers.penpot.env]" turns the flag off
            // again, so its keys are not read.
            inSection = line == "[mcp_servers.penpot]";
            continue;
        }
        if (!inSection || line.substr(0, 3) != "url") continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto value = trimmedSpacesAndTabs(line.substr(equals + 1));
        if (value.empty() || value.front() != '"') continue;
        const auto closing = value.find('"', 1);
        if (closing == std::string_view::npos) continue;
        found = std::string(value.substr(1, closing - 1));
    }
    return found;
}

}  // namespace tessal::MCPPenpotImport
