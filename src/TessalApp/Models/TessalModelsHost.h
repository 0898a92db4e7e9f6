#pragma once

// What the model sub-models (the manager, the composer's model menu, the connection
// operations, the feature checks) need of the rest of the application: the engine and
// list operations (seams the application's tests replace), what holds the periodic
// refresh, the feature checks (probes on workers, which the sub-models' tests answer at
// once), the composer's modes, the connection switches, the key backup, voice and the
// open project. The quit, the status lines, the model-change gate, the composer's effort
// and the run are collaborators instead. The application model implements it; the
// sub-models never see more of it.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "ModelDomain/Providers/LocalModel.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

class ModelProvider;

class TessalModelsHost {
public:
    virtual ~TessalModelsHost() = default;

    // Starts the local engine (or refreshes another connection's list); `done` always runs.
    virtual void startEngine(std::function<void()> done) = 0;
    // Refreshes the model list with its progress shown.
    virtual void refreshInstalledModels(bool quiet, std::function<void()> done) = 0;
    // Quitting, a reply or a stopping development run, a scheduled task, or controls being
    // planned: the ten-second refresh waits.
    virtual bool periodicRefreshBlocked() const = 0;
    // Checks the selected model's features again.
    virtual void verifySelectedModelFeatures() = 0;
    // Forgets the selected model's checks, then checks again.
    virtual void retrySelectedModelFeatures() = 0;
    virtual TessalModelFeatureReport selectedModelFeatures() const = 0;
    virtual bool canChooseComposerMode(ComposerMode mode) const = 0;
    virtual void chooseComposerMode(ComposerMode mode) = 0;
    // An empty id is the built-in engine.
    virtual void activateConnection(std::optional<Uuid> id, std::function<void()> done) = 0;
    virtual void deleteConnection(Uuid id, std::function<void()> done) = 0;
    // Ends voice mode and its answer.
    virtual void endVoiceMode() = 0;
    // A project folder is open.
    virtual bool hasProjectFolder() const = 0;
    // Hands the saved keys to the key backup again.
    virtual void synchronizeLocalCredentials() = 0;
    // The tool and thinking checks of a connection being tested or saved; `done` gets the
    // tool result on the main thread, or nothing when the check was cancelled.
    virtual void checkConnectionFeatures(std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection,
                                         std::stop_token stop,
                                         std::function<void(std::optional<TessalNativeToolVerification>)> done) = 0;
    // Records the checks of `source` for the saved connection as well.
    virtual void carryConnectionFeatures(const TessalModelFeatureSelection& source) = 0;
    virtual TessalModelFeatureReport connectionFeatureReport(const ModelConnectionProfile& connection,
                                                             const LocalModel& model) const = 0;
};

}  // namespace tessal
