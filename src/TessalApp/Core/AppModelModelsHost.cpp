// The application model's side of the model sub-models (the manager, the model menu, the
// connection operations and the feature checks): the engine and list seams, the feature
// checks, and the operations of the features above them; and the start-up's model steps
// with the key backup's synchronisation, the seams tests replace.

#include "TessalApp/Core/AppModelHosts.h"
#include "TessalApp/Models/TessalKeyBackupModel.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {

void AppModel::Hosts::startEngine(std::function<void()> done) { app_.startEngine(std::move(done)); }

void AppModel::Hosts::refreshInstalledModels(bool quiet, std::function<void()> done) {
    app_.refreshModels(quiet, std::move(done));
}

bool AppModel::Hosts::periodicRefreshBlocked() const {
    return app_.quitState_->isQuitting() || app_.foregroundRun_->isGenerating() ||
           app_.computerWork_->isPlanningControls() || app_.foregroundRun_->isStoppingDevelopment() ||
           isRunningScheduledTask();
}

void AppModel::startEngine(std::function<void()> done) { modelManager_->startEngine(std::move(done)); }

void AppModel::refreshModels(bool quiet, std::function<void()> done) {
    modelManager_->refreshModels(quiet, std::move(done));
}

void AppModel::startRefreshingModels() { modelManager_->startPeriodicRefresh(); }

void AppModel::requestLocalCredentialSynchronization() { keyBackup_->synchronize(); }

void AppModel::Hosts::verifySelectedModelFeatures() { app_.modelFeatureChecks_->requestModelFeatureVerification(); }

void AppModel::Hosts::retrySelectedModelFeatures() {
    app_.modelFeatures_->removeChecks(app_.modelFeatureChecks_->currentFeatureSelection());
    app_.modelFeatureChecks_->requestModelFeatureVerification();
}

TessalModelFeatureReport AppModel::Hosts::selectedModelFeatures() const {
    return app_.modelFeatureChecks_->selectedFeatureReport();
}

bool AppModel::Hosts::canChooseComposerMode(ComposerMode mode) const {
    return app_.conversationsModel_->canSelectComposerMode(mode);
}

void AppModel::Hosts::chooseComposerMode(ComposerMode mode) { app_.conversationsModel_->selectComposerMode(mode); }

void AppModel::Hosts::activateConnection(std::optional<Uuid> id, std::function<void()> done) {
    app_.modelConnections_->activateConnection(id, std::move(done));
}

void AppModel::Hosts::deleteConnection(Uuid id, std::function<void()> done) {
    app_.modelConnections_->deleteConnection(id, std::move(done));
}

void AppModel::Hosts::endVoiceMode() { app_.voice_->end(true); }

bool AppModel::Hosts::hasProjectFolder() const { return app_.workspaceState_->workspaceURL().has_value(); }

void AppModel::Hosts::synchronizeLocalCredentials() { app_.requestLocalCredentialSynchronization(); }

void AppModel::Hosts::checkConnectionFeatures(std::shared_ptr<ModelProvider> provider,
                                              TessalModelFeatureSelection selection, std::stop_token stop,
                                              std::function<void(std::optional<TessalNativeToolVerification>)> done) {
    app_.modelFeatureChecks_->verifyConnectionFeatures(std::move(provider), std::move(selection), std::move(stop),
                                                       std::move(done));
}

void AppModel::Hosts::carryConnectionFeatures(const TessalModelFeatureSelection& source) {
    app_.modelFeatureChecks_->retainConnectionFeatureVerification(source, std::nullopt);
}

TessalModelFeatureReport AppModel::Hosts::connectionFeatureReport(const ModelConnectionProfile& connection,
                                                                  const LocalModel& model) const {
    return app_.modelFeatureChecks_->featureReport(connection, model);
}

}  // namespace tessal
