/*
 * Answers each text of a picker command from its skill when it has one, and with the fixed values
 * of the built-in compact command otherwise.
 */
#include "TessalApp/Integrations/TessalComposerCommand.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

std::string TessalComposerCommand::id() const { return skill ? skill->id() : "builtin:compact"; }

std::string TessalComposerCommand::name() const { return skill ? skill->name : "compact"; }

std::string TessalComposerCommand::invocation() const { return skill ? skill->invocation() : "/compact"; }

std::string TessalComposerCommand::detail() const {
    if (skill) return skill->skill.description();
    // Looked up anew on each call, not stored.
    return TessalAppText::string("skillsCompactDescription",
                                 "Shorten conversation context while keeping the full chat history.");
}

}  // namespace tessal
