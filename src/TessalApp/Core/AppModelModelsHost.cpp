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

// Goes through the application's own method and not straight to the model manager, so start-up and
// the features share one seam that a test can replace. The refresh below does the same.
void AppModel::Hosts::startEngine(std::function<void()> done) { app_.startEngine(std::move(done)); }

void AppModel::Hosts::refreshInstalledModels(bool quiet, std::function<void()> done) {
    app_.refreshModels(quiet, std::move(done));
}

// Any one of the five conditions is enough: quitting, a reply being generated, controls being
// planned, a development run that is stopping, or a scheduled task. A stopping run counts by
// itself, so the block does not depend on isGenerating until the stop is complete.
bool AppModel::Hosts::periodicRefreshBlocked() const {
    return app_.parts_->quitState->isQuitting() || app_.parts_->foregroundRun->isGenerating() ||
           app_.parts_->computerWork->isPlanningControls() || app_.parts_->foregroundRun->isStoppingDevelopment() ||
           app_.isRunningScheduledTask();
}

void AppModel::startEngine(std::function<void()> done) { parts_->modelManager->startEngine(std::move(done)); }

void AppModel::refreshModels(bool quiet, std::function<void()> done) {
    parts_->modelManager->refreshModels(quiet, std::move(done));
}

void AppModel::startRefreshingModels() { parts_->modelManager->startPeriodicRefresh(); }

void AppModel::requestLocalCredentialSynchronization() { parts_->keyBackup->synchronize(); }

void AppModel::Hosts::verifySelectedModelFeatures() {
    app_.parts_->modelFeatureChecks->requestModelFeatureVerification();
}

// Differs from verifySelectedModelFeatures in dropping the stored checks first.
void AppModel::Hosts::retrySelectedModelFeatures() {
    // The removal has to come before the request, or the request could meet the earlier result of
    // the same selection. Checks are removed for the current selection only.
    app_.parts_->modelFeatures->removeChecks(app_.parts_->modelFeatureChecks->currentFeatureSelection());
    app_.parts_->modelFeatureChecks->requestModelFeatureVerification();
}

TessalModelFeatureReport AppModel::Hosts::selectedModelFeatures() const {
    return app_.parts_->modelFeatureChecks->selectedFeatureReport();
}

bool AppModel::Hosts::canChooseComposerMode(ComposerMode mode) const {
    return app_.parts_->conversationsModel->canSelectComposerMode(mode);
}

void AppModel::Hosts::chooseComposerMode(ComposerMode mode) {
    app_.parts_->conversationsModel->selectComposerMode(mode);
}

void AppModel::Hosts::activateConnection(std::optional<Uuid> id, std::function<void()> done) {
    app_.parts_->modelConnections->activateConnection(id, std::move(done));
}

void AppModel::Hosts::deleteConnection(Uuid id, std::function<void()> done) {
    app_.parts_->modelConnections->deleteConnection(id, std::move(done));
}

void AppModel::Hosts::endVoiceMode() { app_.parts_->voice->end(true); }

// Asks for the folder's URL, where fallbackWorkspacePath reads the path string.
bool AppModel::Hosts::hasProjectFolder() const { return app_.parts_->workspaceState->workspaceURL().has_value(); }

// Uses the application's method, the same step that start-up takes, and does not reach for the key
// backup itself.
void AppModel::Hosts::synchronizeLocalCredentials() { app_.requestLocalCredentialSynchronization(); }

// Provider, selection, stop token and callback are all moved on, so nothing here keeps the
// provider alive once the call returns. The optional handed to done may be empty, and a caller has
// to allow for a check without a verification.
void AppModel::Hosts::checkConnectionFeatures(std::shared_ptr<ModelProvider> provider,
                                              TessalModelFeatureSelection selection, std::stop_token stop,
                                              std::function<void(std::optional<TessalNativeToolVerification>)> done) {
    app_.parts_->modelFeatureChecks->verifyConnectionFeatures(std::move(provider), std::move(selection),
                                                              std::move(stop), std::move(done));
}

// The empty second argument says that there is no updated connection to pass; retainFeatureChecks
// is the variant that has one.
void AppModel::Hosts::carryConnectionFeatures(const TessalModelFeatureSelection& source) {
    app_.parts_->modelFeatureChecks->retainConnectionFeatureVerification(source, std::nullopt);
}

// Reports on the connection and model it is given, whichever are selected; selectedModelFeatures
// is the one that follows the selection.
TessalModelFeatureReport AppModel::Hosts::connectionFeatureReport(const ModelConnectionProfile& connection,
                                                                  const LocalModel& model) const {
    return app_.parts_->modelFeatureChecks->featureReport(connection, model);
}

}  // namespace tessal
