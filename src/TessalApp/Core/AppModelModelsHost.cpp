// The application model's side of the model sub-models (the manager, the model menu and
// the connection operations): one-line forwards to its own state and operations. The
// shut-down's question serves the key backup too.

#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

bool AppModel::modelChangesBlocked() const {
    return isShuttingDown_ || foregroundRun_->isGenerating() || foregroundRun_->isStoppingDevelopment() ||
           isRunningScheduledTask_ || computerWork_->isPlanningControls() || computerWork_->isComputerWorkActive();
}

void AppModel::startModelEngine(std::function<void()> done) { startEngine(std::move(done)); }

void AppModel::refreshInstalledModels(bool quiet, std::function<void()> done) { refreshModels(quiet, std::move(done)); }

bool AppModel::periodicRefreshBlocked() const {
    return isShuttingDown_ || foregroundRun_->isGenerating() || computerWork_->isPlanningControls() ||
           foregroundRun_->isStoppingDevelopment() || isRunningScheduledTask_;
}

std::optional<std::string> AppModel::modelStatus() const { return statusMessage(); }

void AppModel::startEngine(std::function<void()> done) { modelManager_->startEngine(std::move(done)); }

void AppModel::refreshModels(bool quiet, std::function<void()> done) {
    modelManager_->refreshModels(quiet, std::move(done));
}

void AppModel::startRefreshingModels() { modelManager_->startPeriodicRefresh(); }

void AppModel::showModelError(std::optional<std::string> message) { setErrorMessage(std::move(message)); }

void AppModel::showModelStatus(std::optional<std::string> message) { setStatusMessage(std::move(message)); }

void AppModel::verifySelectedModelFeatures() { modelFeatureChecks_->requestModelFeatureVerification(); }

void AppModel::retrySelectedModelFeatures() {
    modelFeatures_->removeChecks(modelFeatureChecks_->currentFeatureSelection());
    modelFeatureChecks_->requestModelFeatureVerification();
}

TessalModelFeatureReport AppModel::selectedModelFeatures() const {
    return modelFeatureChecks_->selectedFeatureReport();
}

AgentEffort AppModel::selectedEffort() const { return composerEffort(); }

bool AppModel::canChooseComposerMode(ComposerMode mode) const { return sending_->canSelectComposerMode(mode); }

void AppModel::chooseComposerMode(ComposerMode mode) { sending_->selectComposerMode(mode); }

void AppModel::activateModelConnection(std::optional<Uuid> id, std::function<void()> done) {
    modelConnections_->activateConnection(id, std::move(done));
}

void AppModel::deleteModelConnection(Uuid id, std::function<void()> done) {
    modelConnections_->deleteConnection(id, std::move(done));
}

void AppModel::endVoiceMode() { voice_->end(true); }

bool AppModel::hasProjectFolder() const { return workspaceState_->workspaceURL().has_value(); }

void AppModel::synchronizeLocalCredentials() { requestLocalCredentialSynchronization(); }

void AppModel::checkConnectionFeatures(std::shared_ptr<ModelProvider> provider, TessalModelFeatureSelection selection,
                                       std::stop_token stop,
                                       std::function<void(std::optional<TessalNativeToolVerification>)> done) {
    modelFeatureChecks_->verifyConnectionFeatures(std::move(provider), std::move(selection), std::move(stop),
                                                  std::move(done));
}

void AppModel::carryConnectionFeatures(const TessalModelFeatureSelection& source) {
    modelFeatureChecks_->retainConnectionFeatureVerification(source, std::nullopt);
}

TessalModelFeatureReport AppModel::connectionFeatureReport(const ModelConnectionProfile& connection,
                                                           const LocalModel& model) const {
    return modelFeatureChecks_->featureReport(connection, model);
}

}  // namespace tessal
