#pragma once

// Speech synthesis with the installed espeak-ng voices, to 16-bit mono PCM handed out
// as it is produced. espeak-ng is loaded with the first call (Platform/EngineModule.h);
// a module that cannot be loaded fails the calls as an espeak-ng that cannot start
// does, and is logged with its path. espeak-ng keeps global state, so every call is
// serialised inside; the speech service runs synthesis on one thread of its own. Text
// is always plain text: no markup, no phoneme input.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tessal {

class SpeechSynthesizer {
public:
    struct Voice {
        std::string identifier;  // "gmw/en-US"
        std::string name;        // as espeak-ng names it, underscores as spaces
        std::string language;    // its first language, "en-us"
    };

    // The installed voices, unsorted; empty when espeak-ng's data or module is missing.
    static std::vector<Voice> voices();
    // Samples per second of what synthesize() hands out (0 when espeak-ng cannot start).
    static int sampleRate();

    // Speaks `text` (any bytes: invalid UTF-8 becomes U+FFFD, NUL a space) with the
    // voice `identifier`, or the default voice when it is empty or unknown. Blocks until
    // done; `chunk` receives the audio in order and returns false to stop at once.
    // Returns false when espeak-ng could not start.
    static bool synthesize(std::string_view text, const std::string& identifier,
                           const std::function<bool(std::span<const std::int16_t>)>& chunk);
};

}  // namespace tessal
