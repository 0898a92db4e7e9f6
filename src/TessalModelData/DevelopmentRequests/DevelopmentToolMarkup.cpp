#include "TessalModelData/DevelopmentRequests/DevelopmentToolMarkup.h"

#include <string>
#include <vector>

#include "Platform/Regex.h"
#include "Platform/Text.h"

namespace tessal {
namespace {

// Length in bytes of the line break that starts at `i`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') return 1;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) return 2;
    if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
        const auto last = static_cast<unsigned char>(text[i + 2]);
        if (last == 0xA8 || last == 0xA9) return 3;
    }
    return 0;
}

// Every line break ends a line, so "\r\n" leaves an empty line between its two parts.
std::vector<std::string_view> lines(std::string_view text) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = lineBreakLength(text, i);
        if (length == 0) {
            ++i;
            continue;
        }
        result.push_back(text.substr(start, i - start));
        i += length;
        start = i;
    }
    result.push_back(text.substr(start));
    return result;
}

std::string unfencedText(std::string_view text) {
    std::string joined;
    bool first = true;
    std::string fence;
    for (const auto line : lines(text)) {
        // Inside a line the only white space left is tabs and space separators.
        const std::string trimmedLine = text::trimmed(line);
        if (!fence.empty()) {
            if (text::startsWith(trimmedLine, fence)) fence.clear();
            continue;
        }
        if (text::startsWith(trimmedLine, "```") || text::startsWith(trimmedLine, "~~~")) {
            fence = trimmedLine.substr(0, 3);
            continue;
        }
        if (!first) joined += '\n';
        joined.append(line);
        first = false;
    }
    return joined;
}

const Regex& functionTagPattern() {
    static const Regex pattern(R"((?m)^\s*<function=[A-Za-z_][A-Za-z0-9_]*>)");
    return pattern;
}

const Regex& toolCallBlockPattern() {
    static const Regex pattern(R"((?ms)^\s*<tool_call>\s*\{.*?"name"\s*:.*?"arguments"\s*:.*?</tool_call>)");
    return pattern;
}

}  // namespace

bool developmentUsesFunctionXMLGrammar(std::string_view modelName) {
    // The last non-empty piece between slashes; the empty text when there is none.
    std::size_t end = modelName.size();
    while (end > 0 && modelName[end - 1] == '/') --end;
    const std::size_t slash = end == 0 ? std::string_view::npos : modelName.rfind('/', end - 1);
    const std::size_t begin = slash == std::string_view::npos ? 0 : slash + 1;
    return text::startsWith(text::lowercased(modelName.substr(begin, end - begin)), "qwen3-coder");
}

bool hasUnfencedDevelopmentToolMarkup(std::string_view text) {
    const std::string visible = unfencedText(text);
    try {
        if (functionTagPattern().search(visible)) return true;
        return toolCallBlockPattern().search(visible);
    } catch (const RegexError&) {
        // A reply so contrived that the search runs out of time is not accepted as a
        // plain answer.
        return true;
    }
}

}  // namespace tessal
