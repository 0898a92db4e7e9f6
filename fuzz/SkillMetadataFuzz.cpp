// Parses arbitrary bytes as a SKILL.md document; the parser must never crash, and any
// metadata it returns must keep the name and description within their limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Platform/Text.h"
#include "TessalCore/Skills/TessalSkillMetadataParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto metadata = tessal::TessalSkillMetadataParser::parse(text, "fallback");
    if (!metadata) return 0;
    const auto& name = metadata->name;
    if (name.empty() || name.find('\n') != std::string::npos || name.find('\0') != std::string::npos) std::abort();
    if (tessal::text::graphemeCount(name) > tessal::TessalSkillMetadataParser::maximumNameCharacters) std::abort();
    if (tessal::text::graphemeCount(metadata->description) >
        tessal::TessalSkillMetadataParser::maximumDescriptionCharacters) {
        std::abort();
    }
    if (!tessal::text::isValidUtf8(name) || !tessal::text::isValidUtf8(metadata->description)) std::abort();
    return 0;
}
