#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"

#include "Platform/Error.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

TessalBuiltinModelSettingsSection::TessalBuiltinModelSettingsSection(QObject* parent) : QObject(parent) {
    connect(&fields_, &TessalModelSettingsFieldsController::changed, this, &TessalBuiltinModelSettingsSection::changed);
}

void TessalBuiltinModelSettingsSection::setModel(AppModel* model) {
    if (model == model_) return;
    disconnect(selectionConnection_);
    disconnect(revisionConnection_);
    model_ = model;
    if (model_) {
        selectionConnection_ = connect(model_->modelSelection(), &TessalModelSelectionModel::changed, this,
                                       &TessalBuiltinModelSettingsSection::modelChanged);
        revisionConnection_ =
            connect(model_, &AppModel::revisionChanged, this, &TessalBuiltinModelSettingsSection::modelChanged);
        loadedSettings_ = model_->modelSelection()->builtinModelSettings();
        loadDraft(loadedSettings_);
    }
    emit changed();
}

void TessalBuiltinModelSettingsSection::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    emit changed();
}

bool TessalBuiltinModelSettingsSection::canApply() const {
    return model_ && model_->modelManager()->canChangeConnection();
}

TessalModelThinkingSupport TessalBuiltinModelSettingsSection::currentSupport() const {
    if (!model_) return TessalModelThinkingSupport::unverified();
    const auto* selection = model_->modelSelection();
    return model_->modelFeatureChecks()->thinkingSupport(selection->activeConnectionProfile(),
                                                         model_->modelFeatureChecks()->featureSelectionModel().name);
}

void TessalBuiltinModelSettingsSection::loadDraft(const ModelSettings& settings) {
    fields_.setDraft(TessalModelSettingsDraft(settings));
    // Checks the loaded choice against the support.
    fields_.setThinkingSupport(currentSupport());
}

void TessalBuiltinModelSettingsSection::modelChanged() {
    if (!model_) return;
    const ModelSettings& stored = model_->modelSelection()->builtinModelSettings();
    if (stored != loadedSettings_) {
        loadedSettings_ = stored;
        loadDraft(stored);
    } else {
        fields_.setThinkingSupport(currentSupport());
    }
    emit changed();
}

void TessalBuiltinModelSettingsSection::apply() {
    if (!model_) return;
    const auto support = currentSupport();
    fields_.setThinkingSupport(support);
    QString message;
    try {
        model_->modelConnections()->saveBuiltinModelSettings(fields_.draft().settings(support, true));
    } catch (...) {
        message = QString::fromStdString(errorSentence(std::current_exception()));
    }
    if (message != error_) {
        error_ = message;
        emit changed();
    }
}

void TessalBuiltinModelSettingsSection::useDefaults() {
    fields_.setDraft(TessalModelSettingsDraft(ModelSettings{}));
    apply();
}

}  // namespace tessal
