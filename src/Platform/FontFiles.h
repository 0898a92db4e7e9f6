#pragma once

// Which of the system's font files this process sees, through fontconfig, the library Qt
// finds fonts with. Views use QFontDatabase for everything else; this is only for what must
// be settled before Qt first reads fontconfig's configuration.

#include <string>
#include <vector>

namespace tessal::font_files {

// Leaves every font file whose path matches one of `globs` (fontconfig's patterns: `*` and
// `?`) out of the fonts this process sees, for the rest of the process. Call before the
// application object: Qt reads the configuration once. False, with nothing changed, when
// fontconfig could not load its configuration or refused the rule.
bool leaveOut(const std::vector<std::string>& globs);

}  // namespace tessal::font_files
