#pragma once

// The mode of a conversation: the agent works on the project, plans read-only, or
// chats. Its raw value is what a conversation record stores; titles and help texts
// belong to the views that show them.

#include <array>
#include <optional>
#include <string_view>

namespace tessal {

enum class ComposerMode { agent, plan, chat };

inline constexpr std::array<ComposerMode, 3> allComposerModes{ComposerMode::agent, ComposerMode::plan,
                                                              ComposerMode::chat};

std::string_view toRaw(ComposerMode mode);
// Exact, letter case included: "agent" is no mode.
std::optional<ComposerMode> composerModeFromRaw(std::string_view raw);

}  // namespace tessal
