#pragma once

// The skills browser's source filter (All, Codex, Claude, Shared) and the display names
// of a skill's source and scope, looked up in the interface language on every use.

#include <array>
#include <string>

#include "TessalCore/Skills/TessalSkillSource.h"

namespace tessal {

enum class TessalSkillFilter { all, codex, claude, shared };

inline constexpr std::array<TessalSkillFilter, 4> allSkillFilters{TessalSkillFilter::all, TessalSkillFilter::codex,
                                                                  TessalSkillFilter::claude, TessalSkillFilter::shared};

namespace TessalSkillLabels {

std::string filterTitle(TessalSkillFilter filter);
bool admits(TessalSkillFilter filter, TessalSkillSource source);
std::string source(TessalSkillSource source);
std::string scope(TessalSkillScope scope);

}  // namespace TessalSkillLabels
}  // namespace tessal
