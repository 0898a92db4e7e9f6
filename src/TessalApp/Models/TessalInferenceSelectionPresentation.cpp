/*
 * Turns the current model, speed and effort into localized titles, each looked up by key with an
 * English text beside it. The functions keep no state and depend only on their arguments.
 */
#include "TessalApp/Models/TessalInferenceSelectionPresentation.h"

#include "TessalApp/Basics/TessalAppText.h"

namespace tessal {

std::string TessalInferenceSelectionPresentation::modelName(const std::string& name, bool automatic) {
    // Tested before `automatic`, so an empty name never reaches the format below and leaves a
    // dangling separator.
    if (name.empty()) return TessalAppText::string("workspaceAutomaticModel", "Auto model");
    if (!automatic) return name;
    return TessalAppText::bundle().format("workspaceAutomaticSelectedModel", "Auto · %@", {name});
}

std::string TessalInferenceSelectionPresentation::speedTitle(TessalResponseSpeed speed) {
    // Only `fast` is singled out; any other speed reads as Standard.
    if (speed == TessalResponseSpeed::fast) return TessalAppText::string("workspaceFastSpeed", "Fast");
    return TessalAppText::string("workspaceStandardSpeed", "Standard");
}

std::string TessalEffortPresentation::title(AgentEffort effort) {
    switch (effort) {
        case AgentEffort::automatic:
            return TessalAppText::string("workspaceAutomaticEffort", "Auto");
        case AgentEffort::quick:
            return TessalAppText::string("workspaceLowEffort", "Low");
        case AgentEffort::balanced:
            return TessalAppText::string("workspaceMediumEffort", "Medium");
        case AgentEffort::deep:
            return TessalAppText::string("workspaceHighEffort", "High");
        case AgentEffort::extraHigh:
            return TessalAppText::string("workspaceExtraHighEffort", "Extra High");
        case AgentEffort::maximum:
            return TessalAppText::string("workspaceMaxEffort", "Max");
        case AgentEffort::ultra:
            return TessalAppText::string("workspaceUltraEffort", "Ultra");
    }
    // Reached only by a value outside the enumerators above, which gets an empty title. With no
    // default case, compilers can warn when a new level lacks one.
    return {};
}

}  // namespace tessal
