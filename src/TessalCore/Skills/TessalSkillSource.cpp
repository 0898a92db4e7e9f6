/*
 * Maps skill sources and scopes to fixed lower-case words and back. Each direction has its own
 * list, so a new enumerator needs its word added in both the switch and the lookup.
 */
#include "TessalCore/Skills/TessalSkillSource.h"

namespace tessal {

std::string toRaw(TessalSkillSource source) {
    switch (source) {
        case TessalSkillSource::codex:
            return "codex";
        case TessalSkillSource::claude:
            return "claude";
        case TessalSkillSource::agents:
            return "agents";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "agents";
}

std::string toRaw(TessalSkillScope scope) {
    switch (scope) {
        case TessalSkillScope::personal:
            return "personal";
        case TessalSkillScope::project:
            return "project";
        case TessalSkillScope::plugin:
            return "plugin";
    }
    return "personal";
}

std::optional<TessalSkillSource> skillSourceFromRaw(std::string_view raw) {
    if (raw == "codex") return TessalSkillSource::codex;
    if (raw == "claude") return TessalSkillSource::claude;
    if (raw == "agents") return TessalSkillSource::agents;
    // There is no default here, unlike in toRaw: "Codex" or an empty text gives no value, and the
    // caller must decide what that means.
    return std::nullopt;
}

std::optional<TessalSkillScope> skillScopeFromRaw(std::string_view raw) {
    if (raw == "personal") return TessalSkillScope::personal;
    if (raw == "project") return TessalSkillScope::project;
    if (raw == "plugin") return TessalSkillScope::plugin;
    return std::nullopt;
}

}  // namespace tessal
