#include "Platform/FontFiles.h"

#include <fontconfig/fontconfig.h>

#include "Platform/Text.h"

namespace tessal::font_files {

bool leaveOut(const std::vector<std::string>& globs) {
    if (globs.empty()) return true;
    std::string rule = "<fontconfig><selectfont><rejectfont>";
    for (const auto& glob : globs) rule += "<glob>" + text::xmlEscaped(glob) + "</glob>";
    rule += "</rejectfont></selectfont></fontconfig>";

    // A configuration of our own, built with the rule and then made current: the fonts of
    // one already built would stay as they were read.
    FcConfig* config = FcInitLoadConfig();
    if (!config) return false;
    const bool applied =
        FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rule.c_str()), FcFalse) &&
        FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    // The current configuration holds a reference of its own.
    FcConfigDestroy(config);
    return applied;
}

}  // namespace tessal::font_files
