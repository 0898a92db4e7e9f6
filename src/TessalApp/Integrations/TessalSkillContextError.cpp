/*
 * Turns an error kind into the sentence shown for it. The constructor looks the text up once and
 * hands it to Error, while kind() stays available to callers that branch on the cause.
 */
#include "TessalApp/Integrations/TessalSkillContextError.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {
namespace {

std::string skillContextSentence(TessalSkillContextError::Kind kind) {
    switch (kind) {
        case TessalSkillContextError::Kind::tooLarge:
            return TessalAppText::string(
                "skillsContextTooLong",
                "These skill instructions exceed this chat's context limit. Select fewer skills or use Work mode.");
        case TessalSkillContextError::Kind::unavailable:
            return TessalAppText::string("skillsLoadFailed", "Skills could not be loaded. Try refreshing.");
        case TessalSkillContextError::Kind::documentTooLarge:
            return TessalAppText::string(
                "skillsDocumentTooLong",
                "This skill file exceeds the 64 KiB limit. Shorten its instructions before using it.");
    }
    // Reached only by a value outside the enumeration; a new kind without its own case would get
    // an empty message here.
    return {};
}

}  // namespace

TessalSkillContextError::TessalSkillContextError(Kind kind) : Error(skillContextSentence(kind)), kind_(kind) {}

}  // namespace tessal
