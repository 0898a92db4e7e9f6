/*
 * Supplies the display text for skill filters, sources and scopes, and decides which sources a
 * filter lets through. Filter titles other than All are taken from source(), so a filter and the
 * source label on a row always read alike. Nothing is cached here, so each call looks its text up
 * again.
 */
#include "TessalApp/Integrations/TessalSkillLabels.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal::TessalSkillLabels {

std::string filterTitle(TessalSkillFilter filter) {
    switch (filter) {
        case TessalSkillFilter::all:
            return TessalAppText::string("skillsAll", "All");
        case TessalSkillFilter::codex:
            return source(TessalSkillSource::codex);
        case TessalSkillFilter::claude:
            return source(TessalSkillSource::claude);
        // The filter called shared stands for the source called agents. admits() makes the same
        // pairing, and the two must change together or the title would no longer describe the rows
        // it leaves.
        case TessalSkillFilter::shared:
            return source(TessalSkillSource::agents);
    }
    return {};
}

bool admits(TessalSkillFilter filter, TessalSkillSource source) {
    switch (filter) {
        case TessalSkillFilter::all:
            return true;
        case TessalSkillFilter::codex:
            return source == TessalSkillSource::codex;
        case TessalSkillFilter::claude:
            return source == TessalSkillSource::claude;
        case TessalSkillFilter::shared:
            return source == TessalSkillSource::agents;
    }
    // A value outside the enumeration admits nothing, whereas the text functions answer such a
    // value with an empty string.
    return false;
}

std::string source(TessalSkillSource source) {
    switch (source) {
        case TessalSkillSource::codex:
            return TessalAppText::string("skillsCodex", "Codex");
        case TessalSkillSource::claude:
            return TessalAppText::string("skillsClaude", "Claude");
        case TessalSkillSource::agents:
            return TessalAppText::string("skillsShared", "Shared");
    }
    return {};
}

std::string scope(TessalSkillScope scope) {
    switch (scope) {
        case TessalSkillScope::personal:
            return TessalAppText::string("skillsPersonal", "Personal");
        case TessalSkillScope::project:
            return TessalAppText::string("skillsProject", "Project");
        case TessalSkillScope::plugin:
            return TessalAppText::string("skillsPlugin", "Plugin cache");
    }
    return {};
}

}  // namespace tessal::TessalSkillLabels
