#pragma once

// Reads a skill's name and description from the front matter of its SKILL.md: a strict,
// small subset of YAML (plain, quoted and block scalars of two keys), nothing more.

#include <optional>
#include <string_view>

#include "TessalCore/Skills/TessalSkillMetadata.h"

namespace tessal {

class TessalSkillMetadataParser {
public:
    // The metadata, or nullopt when the document is malformed. Without a name key the
    // fallback (the folder's name) is the name; without a description the first line of
    // the body that is not a heading or a fence is.
    static std::optional<TessalSkillMetadata> parse(std::string_view text, std::string_view fallbackName);

    static constexpr std::size_t maximumNameCharacters = 160;
    static constexpr std::size_t maximumDescriptionCharacters = 2048;
};

}  // namespace tessal
