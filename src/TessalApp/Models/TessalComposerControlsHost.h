#pragma once

// What the composer's effort and speed controls need of the rest of the application:
// the model-selection gate, the keyring reader, the feature checks kept through a speed
// change, and the draft's task file name. The quit is a collaborator.

#include <optional>
#include <string>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

class TessalComposerControlsHost {
public:
    virtual ~TessalComposerControlsHost() = default;
    // Whether the model selection may change now (no run, start-up or quit in the way).
    virtual bool canManageModelSelection() const = 0;
    // Reads a connection's key off the main thread.
    virtual TessalModelSelectionModel::KeyReader keyReader() = 0;
    // Carries the checks of `previous` over to the rewritten connection.
    virtual void retainFeatureChecks(const TessalModelFeatureSelection& previous,
                                     const ModelConnectionProfile& updated) = 0;
    // The file name a long draft is sent as, if any.
    virtual std::optional<std::string> draftTaskFilename() const = 0;
};

}  // namespace tessal
