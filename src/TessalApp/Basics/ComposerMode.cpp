/*
 * Converts a mode to its stored text and back, with the reverse search built on toRaw so both
 * directions share one set of spellings.
 */
#include "TessalApp/Basics/ComposerMode.h"

namespace tessal {

std::string_view toRaw(ComposerMode mode) {
    switch (mode) {
        case ComposerMode::agent:
            return "Agent";
        case ComposerMode::plan:
            return "Plan";
        case ComposerMode::chat:
            return "Chat";
    }
    return "Chat";
}

std::optional<ComposerMode> composerModeFromRaw(std::string_view raw) {
    for (auto mode : allComposerModes)
        if (toRaw(mode) == raw) return mode;
    // Unknown text gives no mode, rather than Chat.
    return std::nullopt;
}

}  // namespace tessal
