/*
 * Keeps an editable draft of the built-in connection's model settings beside the stored ones and
 * saves it on request. Signals from the selection, the feature state and the manager meet in
 * modelChanged, which reloads the draft only when the stored settings differ from the copy loaded
 * last, so other changes do not replace it. The thinking support is worked out anew for each load,
 * change and save and passed to the fields. A failed save is kept as a sentence for the view.
 */
#include "TessalApp/Models/TessalBuiltinModelSettingsSection.h"

#include "Platform/Error.h"
#include "TessalApp/Models/TessalModelConnectionsModel.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelFeatureState.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"

namespace tessal {

TessalBuiltinModelSettingsSection::TessalBuiltinModelSettingsSection(Collaborators with, QObject* parent)
    : QObject(parent),
      selection_(with.selection),
      featureChecks_(with.featureChecks),
      manager_(with.manager),
      connections_(with.connections) {
    connect(&fields_, &TessalModelSettingsFieldsController::changed, this, &TessalBuiltinModelSettingsSection::changed);
    // The stored settings, the thinking support and the buttons' guard.
    connect(with.selection, &TessalModelSelectionModel::changed, this,
            &TessalBuiltinModelSettingsSection::modelChanged);
    connect(with.features, &TessalModelFeatureState::changed, this, &TessalBuiltinModelSettingsSection::modelChanged);
    connect(with.manager, &TessalModelManagerModel::canChangeConnectionChanged, this,
            &TessalBuiltinModelSettingsSection::modelChanged);
    // The selection must exist at construction; the later methods test for it before use.
    loadedSettings_ = selection_->builtinModelSettings();
    loadDraft(loadedSettings_);
}

void TessalBuiltinModelSettingsSection::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    emit changed();
}

bool TessalBuiltinModelSettingsSection::canApply() const { return manager_ && manager_->canChangeConnection(); }

TessalModelThinkingSupport TessalBuiltinModelSettingsSection::currentSupport() const {
    // With a collaborator missing, nothing can be said about thinking, so it counts as unverified.
    if (!selection_ || !featureChecks_) return TessalModelThinkingSupport::unverified();
    return featureChecks_->thinkingSupport(selection_->activeConnectionProfile(),
                                           featureChecks_->featureSelectionModel().name);
}

void TessalBuiltinModelSettingsSection::loadDraft(const ModelSettings& settings) {
    // The draft goes in before the support; the other way round, the check would run on the
    // previous draft.
    fields_.setDraft(TessalModelSettingsDraft(settings));
    // Checks the loaded choice against the support.
    fields_.setThinkingSupport(currentSupport());
}

void TessalBuiltinModelSettingsSection::modelChanged() {
    if (!selection_) return;
    const ModelSettings& stored = selection_->builtinModelSettings();
    if (stored != loadedSettings_) {
        loadedSettings_ = stored;
        loadDraft(stored);
    } else {
        fields_.setThinkingSupport(currentSupport());
    }
    emit changed();
}

void TessalBuiltinModelSettingsSection::apply() {
    if (!connections_) return;
    const auto support = currentSupport();
    // The fields and the conversion below use the same support value, so what is shown and what is
    // saved follow one answer.
    fields_.setThinkingSupport(support);
    QString message;
    try {
        connections_->saveBuiltinModelSettings(fields_.draft().settings(support, true));
    } catch (...) {
        message = QString::fromStdString(errorSentence(std::current_exception()));
    }
    // An empty message stands for success, so a save that works clears an earlier error. The
    // signal is sent only when the text differs.
    if (message != error_) {
        error_ = message;
        emit changed();
    }
}

void TessalBuiltinModelSettingsSection::useDefaults() {
    // Replaces the draft and saves at once, so unsaved edits are lost.
    fields_.setDraft(TessalModelSettingsDraft(ModelSettings{}));
    apply();
}

}  // namespace tessal
