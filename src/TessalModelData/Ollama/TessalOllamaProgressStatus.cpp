/*
 * Maps the free-text status of a model pull to a phase by testing its lower-cased form against
 * fixed words, with finishingSetup for whatever matches none of them.
 */
#include "TessalModelData/Ollama/TessalOllamaProgressStatus.h"

#include "Platform/Text.h"

namespace tessal {

TessalModelPullPhase TessalOllamaProgressStatus::phase(std::string_view status) {
    std::string lowered = text::lowercased(status);
    if (lowered == "success") return TessalModelPullPhase::modelFilesReady;
    if (text::startsWith(lowered, "pulling")) {
        // "pulling manifest" gives findingModelFiles; "pulling" followed by text without that word
        // gives downloadingModelFiles.
        return lowered.find("manifest") != std::string::npos ? TessalModelPullPhase::findingModelFiles
                                                             : TessalModelPullPhase::downloadingModelFiles;
    }
    if (text::startsWith(lowered, "verifying")) return TessalModelPullPhase::checkingFiles;
    return TessalModelPullPhase::finishingSetup;
}

}  // namespace tessal
