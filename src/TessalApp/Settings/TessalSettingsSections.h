#pragma once

// The six settings sections: their titles, sidebar symbols and groups, the texts a
// settings search looks in, and which sections a search finds. The selected section is
// TessalAppNavigationState::settingsSection; one view's search and its two consistency
// rules are TessalSettingsSearch's.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TessalApp/Basics/TessalAppNavigationState.h"

namespace tessal::TessalSettingsSections {

using Section = TessalAppNavigationState::SettingsSection;
enum class Group { personal, integrations };

inline constexpr std::array<Section, 6> all{Section::general, Section::voice,   Section::models,
                                            Section::billing, Section::plugins, Section::macControls};

std::string_view rawValue(Section section);
// Exactly one of the six raw values, case included.
std::optional<Section> fromRawValue(std::string_view raw);
// In the interface language, read anew on every call.
std::string title(Section section);
std::string symbol(Section section);
Group group(Section section);
std::string groupTitle(Group group);
// The title first, then the texts the section shows elsewhere.
std::vector<std::string> searchTerms(Section section);
// The sections in order whose title or a term contains the trimmed query as a whole,
// ignoring case and accents in `language`; all six for a blank query.
std::vector<Section> matching(std::string_view query, std::string_view language);

}  // namespace tessal::TessalSettingsSections
