#pragma once

// Resolves a "../" companion path that a skill's SKILL.md links to into a file of another
// discovered skill, without consulting the disk beyond that one document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Skills/TessalSkillCommand.h"

namespace tessal {

// Where a companion path leads: the skill whose folder holds the target, and the
// target's path inside that folder ("/"-joined, never empty).
struct TessalSkillResourceReference {
    TessalSkillCommand command;
    std::string relativePath;

    bool operator==(const TessalSkillResourceReference&) const = default;
};

class TessalSkillCompanionReferences {
public:
    // The reference when `path` is exactly a link destination of the command's SKILL.md
    // and leads inside a catalogue skill's folder (the deepest such skill); nullopt
    // otherwise. Throws the errors of reading that SKILL.md.
    static std::optional<TessalSkillResourceReference> resolve(std::string_view path, const TessalSkillCommand& from,
                                                               const std::vector<TessalSkillCommand>& catalog);

    // The destinations of the inline Markdown links and images of a document.
    static std::vector<std::string> destinations(std::string_view document);
};

}  // namespace tessal
