// The response speed (Standard or Fast) of the active connection: the choice rewrites
// and saves that connection. The key read that builds the new provider runs off the
// main thread; the save and the install run in the one slice that comes back.

#include <algorithm>

#include "ModelDomain/Connections/ModelConnectionState.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelFeatureChecks.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"

namespace tessal {
namespace {

// A new speed is set on a copy of the active connection's profile, and the selection takes it over
// only after a provider was built and the save went through. The provider comes at once from a
// builder passed in, or later from a key read; both ways end in saveResponseSpeed. The request
// number and the connection revision tell a late key whether its choice still stands. The outcome
// goes out through responseSpeedSelected, which also reports true when the speed was already set;
// once the model is destroyed, a late key reports nothing.
ModelConnectionProfile validatedOrAsIs(const ModelConnectionProfile& profile) {
    try {
        return validated(profile);
    } catch (const std::exception&) {
        return profile;
    }
}

}  // namespace

bool AppModel::canSelectResponseSpeed() const {
    if (!modelManager_->canManageModelSelection() || modelDownloads_->hasActiveTransfer()) return false;
    const auto profile = modelSelection_->activeConnectionProfile();
    return profile && TessalConnectionBalancePolicy::support(*profile) == TessalConnectionBalanceSupport::dashboardOnly;
}

void AppModel::selectResponseSpeed(const QString& speed) {
    const auto value = tessalResponseSpeedFromRaw(speed.toStdString());
    // An unknown text is refused before a request number is taken, so an earlier choice still
    // reading its key goes on.
    if (!value) {
        emit responseSpeedSelected(false);
        return;
    }
    selectResponseSpeed(*value);
}

void AppModel::selectResponseSpeed(TessalResponseSpeed speed, ProviderBuilder providerBuilder,
                                   std::optional<KeyReader> readKey) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // A later choice makes an earlier one still reading its key give up.
    const std::uint64_t request = ++responseSpeedRequest_;
    const auto& selection = *modelSelection_;
    // The number is already taken, so even a choice that ends in these checks cancels a pending
    // one. If Fast waits as request 4 and Standard, still in force, is chosen as request 5,
    // Standard reports true at once and Fast reports false when its key arrives.
    if (!canSelectResponseSpeed()) {
        emit responseSpeedSelected(false);
        return;
    }
    const auto active = selection.activeConnectionProfile();
    // Only Fast depends on the connection and model; going back to Standard is not refused here.
    if (speed == TessalResponseSpeed::fast &&
        !TessalResponseSpeedPolicy::supportsFast(active ? &*active : nullptr, selection.selectedModel())) {
        emit responseSpeedSelected(false);
        return;
    }
    const auto& profiles = selection.connectionProfiles();
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&selection](const auto& profile) {
        return selection.activeConnectionID() && profile.id == *selection.activeConnectionID();
    });
    if (found == profiles.end()) {
        emit responseSpeedSelected(false);
        return;
    }
    // A copy, since the callback runs after this call has returned and the profile list may have
    // been replaced by then.
    const ModelConnectionProfile current = *found;
    // An unset speed counts as Standard, so choosing Standard there succeeds without a save.
    if (current.settings.responseSpeed.value_or(TessalResponseSpeed::standard) == speed) {
        emit responseSpeedSelected(true);
        return;
    }
    const ModelConnectionProfile checked = validatedOrAsIs(current);
    // Taken now because the revision before the change is needed twice: to recognise a stale key
    // read and to carry feature checks over after the install.
    const TessalModelFeatureSelection previous{checked, checked.selectedModel, selection.connectionRevision()};
    ModelConnectionProfile updated = current;
    updated.settings.responseSpeed = speed;

    if (providerBuilder) {
        std::shared_ptr<ModelProvider> provider;
        std::exception_ptr failure;
        // An exception is kept as `failure`, so saveResponseSpeed can show it as the connection
        // error.
        try {
            provider = providerBuilder(updated);
        } catch (...) {
            failure = std::current_exception();
        }
        emit responseSpeedSelected(saveResponseSpeed(updated, previous, std::move(provider), failure));
        return;
    }

    // The keyring may wait on an unlock prompt: the read runs on a worker, and what it
    // finds applies only to the same connection, unchanged, in a model still running.
    KeyReader reader = readKey ? std::move(*readKey) : keyringReader();
    QPointer<AppModel> weak(this);
    reader(current.id, [weak, request, current, updated, previous](TessalKeyReadResult result) {
        if (!weak) return;
        auto& self = *weak;
        const auto& selection = *self.modelSelection_;
        // With no active connection left, the comparison with `current` is false as well.
        const bool stillCurrent = !self.isShuttingDown_ && request == self.responseSpeedRequest_ &&
                                  selection.connectionRevision() == previous.revision &&
                                  selection.activeConnectionProfile() == current;
        // A dismissed unlock prompt (no key, no error) and a selection built without a
        // provider factory change nothing either.
        if (!stillCurrent || (!result.error && !result.key) || !selection.providers().configured) {
            emit self.responseSpeedSelected(false);
            return;
        }
        std::shared_ptr<ModelProvider> provider;
        std::exception_ptr failure = result.error;
        if (!failure) {
            try {
                // The key is present here: a result with neither key nor error has already
                // returned above.
                provider = selection.providers().configured(updated, *result.key);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        emit self.responseSpeedSelected(self.saveResponseSpeed(updated, previous, std::move(provider), failure));
    });
}

bool AppModel::saveResponseSpeed(const ModelConnectionProfile& updated, const TessalModelFeatureSelection& previous,
                                 std::shared_ptr<ModelProvider> provider, std::exception_ptr failure) {
    auto& selection = *modelSelection_;
    ModelConnectionState state;
    if (!failure) {
        // The whole list is saved, with just the profile of the same id replaced, so changes made
        // to other connections in the meantime are kept.
        state.profiles = selection.connectionProfiles();
        for (auto& profile : state.profiles)
            if (profile.id == updated.id) profile = updated;
        state.activeConnectionID = selection.activeConnectionID();
        state.builtinSettings = selection.builtinModelSettings();
        try {
            if (!selection.modelConnectionsWritable())
                throw ModelProviderError::invalidSettings(
                    TessalAppText::string("statusConnectionStorageRecovery",
                                          "The saved model connections need recovery before changes can be saved. The "
                                          "original file has been preserved."));
            // Without a store the change still applies, but only in memory.
            if (selection.store()) selection.store()->save(state);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        // Provider and profiles stay as they were; the edited list is dropped and only the error
        // text changes.
        selection.setConnectionError(errorSentence(failure));
        return false;
    }
    // Nothing is cancelled or replaced before the save has succeeded, so a failed save leaves a
    // running verification alone.
    modelFeatures_->cancelVerification();
    selection.replaceConfiguredProvider(std::move(provider), std::move(state.profiles));
    modelFeatureChecks_->retainConnectionFeatureVerification(previous, updated);
    selection.setConnectionError(std::nullopt);
    return true;
}

}  // namespace tessal
