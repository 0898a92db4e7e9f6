#pragma once

// The feature checks of models (native tool calls and thinking controls): which model
// the selection checks, the report of a model over the recorded checks, the checks of
// the selected model and of a connection being tested or saved, each on a worker and
// recorded only while it still belongs to what is selected, and what the composer's
// modes can do with the results. Main thread.

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "ModelDomain/Connections/ModelConnectionProfile.h"
#include "ModelDomain/Providers/LocalModel.h"
#include "ModelDomain/Providers/TessalModelThinkingSupport.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalModelData/Catalog/TessalModelFeatureReport.h"

namespace tessal {

class MainExecutor;
class ModelProvider;
class TessalComposerModel;
class TessalForegroundRun;
class TessalModelSelectionModel;
class TessalModelsHost;
class TessalQuitState;
struct TessalScheduledModelSelection;

class TessalModelFeatureChecks : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalModelSelectionModel* selection = nullptr;
        TessalModelFeatureState* features = nullptr;
        // Its effort picks Auto's model.
        TessalComposerModel* composer = nullptr;
        TessalQuitState* quit = nullptr;
        // No check starts while a reply runs.
        std::shared_ptr<TessalForegroundRun> run;
    };

    TessalModelFeatureChecks(TessalModelsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    // The model the selection's checks are about: Auto's pick on the built-in engine, else
    // the chosen model as listed.
    LocalModel featureSelectionModel() const;
    TessalModelFeatureReport featureReport(const std::optional<ModelConnectionProfile>& connection,
                                           const LocalModel& model) const;
    TessalModelFeatureReport selectedFeatureReport() const;
    TessalModelThinkingSupport thinkingSupport(const std::optional<ModelConnectionProfile>& connection,
                                               const std::string& modelName) const;
    bool isComposerModeAvailable(ComposerMode mode) const;
    std::optional<std::string> composerModeAvailabilityDescription(ComposerMode mode) const;
    // Checks the selected model unless its results are recorded or work holds the checks.
    void requestModelFeatureVerification();
    void invalidateModelFeatureVerification(const Uuid& connectionID);
    TessalModelFeatureSelection currentFeatureSelection() const;
    // Checks of a connection being tested or saved. The probes run on a worker stopped by
    // `stop`; `done` gets the tool result on the main thread, or nothing when the check
    // was cancelled.
    void verifyConnectionFeatures(std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection,
                                  std::stop_token stop,
                                  std::function<void(std::optional<TessalNativeToolVerification>)> done);
    void retainConnectionFeatureVerification(const TessalModelFeatureSelection& source,
                                             const std::optional<ModelConnectionProfile>& profile);
    TessalModelFeatureReport modelFeatureReport(const ModelConnectionProfile& profile,
                                                const std::optional<LocalModel>& discoveredModel) const;
    TessalModelThinkingSupport modelThinkingSupport(const ModelConnectionProfile& profile,
                                                    const std::optional<LocalModel>& discoveredModel) const;
    TessalModelFeatureReport scheduledModelFeatureReport(const TessalScheduledModelSelection& selection) const;

private:
    TessalModelsHost& host_;
    TessalModelSelectionModel* selection_;
    TessalModelFeatureState* features_;
    TessalComposerModel* composer_;
    TessalQuitState* quit_;
    std::shared_ptr<TessalForegroundRun> run_;
    std::shared_ptr<MainExecutor> executor_;
};

}  // namespace tessal
