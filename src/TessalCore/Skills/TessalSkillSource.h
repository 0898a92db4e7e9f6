#pragma once

// Which folder convention a skill root follows, and whose skills it holds.

#include <optional>
#include <string>
#include <string_view>

namespace tessal {

enum class TessalSkillSource { codex, claude, agents };
enum class TessalSkillScope { personal, project, plugin };

std::string toRaw(TessalSkillSource source);
std::string toRaw(TessalSkillScope scope);

// Exactly the raw texts, letter case included; anything else gives no value.
std::optional<TessalSkillSource> skillSourceFromRaw(std::string_view raw);
std::optional<TessalSkillScope> skillScopeFromRaw(std::string_view raw);

}  // namespace tessal
