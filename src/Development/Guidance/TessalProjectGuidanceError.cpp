/*
 * Turns each kind of guidance failure into a fixed sentence for display.
 */
#include "Development/Guidance/TessalProjectGuidanceError.h"

namespace tessal {

std::string TessalProjectGuidanceError::message() const {
    switch (kind_) {
        case Kind::invalidRoot:
            return "The selected project folder could not be opened safely to read repository guidance.";
        case Kind::unreadableFile:
            return "AGENTS.md or AGENTS.override.md could not be read safely. Check its permissions and symbolic "
                   "links.";
        case Kind::unsafeFile:
            return "Repository guidance must be a regular AGENTS.md or AGENTS.override.md file.";
        // The limit is spelled out in the text, so it must be changed together with maximumBytes
        // (32768 bytes).
        case Kind::oversizedFile:
            return "Repository guidance exceeds the 32 KiB limit. Shorten AGENTS.md or AGENTS.override.md before "
                   "retrying.";
        case Kind::invalidEncoding:
            return "Repository guidance must be UTF-8 text without binary content.";
    }
    // Reached only when kind_ matches no case above; a new Kind needs its own case, or its message
    // is empty.
    return {};
}

}  // namespace tessal
