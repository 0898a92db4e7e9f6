#pragma once

// The slash commands of one set of discovered skills: unique names in display order,
// filtering while the user types, the commands a prompt invokes, and the instructions
// block that carries their SKILL.md documents into a task.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalCore/Skills/TessalSkillCommand.h"

namespace tessal {

class TessalSkillCommands {
public:
    // Keeps only the newest version of each plug-in skill, names every skill uniquely and
    // orders the commands by name.
    explicit TessalSkillCommands(const std::vector<TessalLocalSkill>& skills);

    const std::vector<TessalSkillCommand>& entries() const { return entries_; }

    // The entries whose name, skill name, description or path holds the query, ignoring
    // case and accents; every entry for a query that is empty once trimmed of "/" and "$".
    std::vector<TessalSkillCommand> matching(std::string_view query) const;

    // Whether the prompt holds anything in invocation syntax, whatever skills exist.
    static bool mightInvoke(std::string_view text);
    static std::vector<std::string> invokedNames(std::string_view text);

    // The invoked entries, each once, in order of first invocation.
    std::vector<TessalSkillCommand> invoked(std::string_view text) const;

    // The instructions block for the invoked skills, or nullopt when none is invoked.
    // Reads every document whole; throws CancellationError or TessalSkillActivationError.
    std::optional<std::string> context(std::string_view text) const;

    // A 64-bit FNV-1a hash of the bytes, in lower-case hexadecimal without leading zeros.
    static std::string fnv1aHex(std::string_view bytes);
    // Compares digit runs by value and everything else byte by byte (1.10.0 > 1.9.2).
    static int compareVersions(std::string_view a, std::string_view b);

private:
    std::vector<TessalSkillCommand> entries_;
};

// The components of the skill's file path below its root folder; empty when the file is
// not below it.
std::vector<std::string> relativeSkillComponents(const TessalLocalSkill& skill);

}  // namespace tessal
