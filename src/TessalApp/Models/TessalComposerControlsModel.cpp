/*
 * Builds the effort and speed values the composer shows and applies the changes made to them. An
 * effort change goes straight to the composer model. A speed change rewrites the active
 * connection: a builder or a key read supplies the provider, the profiles are saved, and only then
 * is the provider swapped in. A request counter ties a late key reply to the choice that started
 * it. Changes in the composer, selection, transfers or gate lead to refresh, which signals the
 * values that differ.
 */
#include "TessalApp/Models/TessalComposerControlsModel.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "ModelDomain/Connections/ModelConnectionState.h"
#include "ModelDomain/Providers/ModelProviderError.h"
#include "Platform/Error.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelChangesGate.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalEffortPresentation.h"
#include "TessalApp/Models/TessalInferenceSelectionPresentation.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalModelData/Balances/TessalConnectionBalancePolicy.h"
#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"
#include "TessalModelData/Connections/ModelConnectionValidation.h"

namespace tessal {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The host is kept by reference and the collaborators as plain pointers, so they have to outlive
// this object. The composer, selection and transfers are connected without a null test; only the
// changes gate is optional.
TessalComposerControlsModel::TessalComposerControlsModel(TessalComposerControlsHost& host, Collaborators collaborators,
                                                         QObject* parent)
    : QObject(parent), host_(host), with_(std::move(collaborators)) {
    connect(with_.composer, &TessalComposerModel::changed, this, &TessalComposerControlsModel::refresh);
    connect(with_.modelSelection, &TessalModelSelectionModel::changed, this, &TessalComposerControlsModel::refresh);
    connect(with_.modelDownloads, &TessalModelDownloads::activeChanged, this, &TessalComposerControlsModel::refresh);
    if (with_.modelChanges)
        connect(with_.modelChanges, &TessalModelChangesGate::blockedChanged, this,
                &TessalComposerControlsModel::refresh);
}

// Effort.

bool TessalComposerControlsModel::canChangeEffort() const {
    return host_.canManageModelSelection() && !with_.modelDownloads->hasActiveTransfer();
}

// The setters by slider place, step and name end here, so the thread check and the gate cover them
// too. True means the effort was handed to the composer, even if it was already set.
bool TessalComposerControlsModel::selectDevelopmentEffort(AgentEffort effort) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canChangeEffort()) return false;
    with_.composer->setEffort(effort);
    return true;
}

QVariantMap TessalComposerControlsModel::effortState() const {
    const AgentEffort effort = with_.composer->effort();
    const auto& selection = *with_.modelSelection;
    const auto profile = selection.activeConnectionProfile();
    // Without an active profile the policy gets a null pointer and still returns a speed, which
    // the summary needs.
    const auto speed =
        TessalResponseSpeedPolicy::effectiveSpeed(profile ? &*profile : nullptr, selection.selectedModel());
    const std::string title = TessalEffortPresentation::title(effort);
    const std::string description = TessalEffortPresentation::description(effort);
    const std::string inUse = selection.modelInUse(with_.composer->mode() == ComposerMode::chat, effort);
    const std::string summary = TessalAppText::bundle().format(
        "workspaceInferenceSelectionSummary", "Model: %@. Effort: %@. Speed: %@.",
        {TessalInferenceSelectionPresentation::modelName(inUse, selection.automaticModelSelection()), title,
         TessalInferenceSelectionPresentation::speedTitle(speed)});
    const auto raw = toRaw(effort);
    return {{"effort", QString::fromUtf8(raw.data(), static_cast<int>(raw.size()))},
            {"title", qtext(title)},
            {"description", qtext(description)},
            {"position", TessalEffortPresentation::sliderPosition(effort)},
            {"canChange", canChangeEffort()},
            {"summary", qtext(summary)},
            {"toolTip", qtext(summary + "\n" + description)}};
}

bool TessalComposerControlsModel::selectEffortAt(double position) {
    return selectDevelopmentEffort(TessalEffortPresentation::manualEffort(position));
}

bool TessalComposerControlsModel::stepEffort(int steps) {
    if (!canChangeEffort()) return false;
    return selectDevelopmentEffort(TessalEffortPresentation::steppedEffort(with_.composer->effort(), steps));
}

// An unknown name gives no effort, and the result is false before the composer is touched.
bool TessalComposerControlsModel::selectEffort(const QString& raw) {
    const auto effort = agentEffortFromRaw(raw.toStdString());
    return effort && selectDevelopmentEffort(*effort);
}

double TessalComposerControlsModel::effortPositionAt(double width, double x, double shown) const {
    return TessalEffortSliderGeometry{width, shown}.positionAt(x);
}

// Response speed: the choice rewrites and saves the active connection. The key read that
// builds the new provider runs off the main thread; the save and the install run in the
// one slice that comes back.

QVariantMap TessalComposerControlsModel::responseSpeedState() const {
    const auto& selection = *with_.modelSelection;
    const auto profile = selection.activeConnectionProfile();
    const ModelConnectionProfile* connection = profile ? &*profile : nullptr;
    const bool fastSupported = TessalResponseSpeedPolicy::supportsFast(connection, selection.selectedModel());
    const bool selectable = canSelectResponseSpeed();
    const auto effective = TessalResponseSpeedPolicy::effectiveSpeed(connection, selection.selectedModel());
    const std::string caption =
        fastSupported
            ? TessalAppText::string("workspaceFastSpeedDescription",
                                    "Faster OpenAI responses at higher API rates. Effort stays the same.")
            : TessalAppText::string("workspaceFastSpeedUnavailable", "Fast is available with supported OpenAI models.");
    const auto raw = toRaw(effective);
    // Standard follows the gate alone and Fast also needs support: with the gate open and an
    // unsupported model, standardEnabled is true and fastEnabled is false. The caption follows
    // support alone, so a running transfer disables both choices without changing the text.
    return {{"effective", QString::fromUtf8(raw.data(), static_cast<int>(raw.size()))},
            {"standardEnabled", selectable},
            {"fastEnabled", selectable && fastSupported},
            {"caption", qtext(caption)},
            {"connectionError", qtext(selection.connectionError().value_or(""))},
            // Changes when the active connection or the selected model changes.
            {"selectionKey", qtext((selection.activeConnectionID() ? selection.activeConnectionID()->text() : "") +
                                   "\n" + selection.selectedModel())}};
}

// Beyond the gate that effort uses, a speed needs an active connection whose balance support is
// dashboardOnly.
bool TessalComposerControlsModel::canSelectResponseSpeed() const {
    if (!host_.canManageModelSelection() || with_.modelDownloads->hasActiveTransfer()) return false;
    const auto profile = with_.modelSelection->activeConnectionProfile();
    return profile && TessalConnectionBalancePolicy::support(*profile) == TessalConnectionBalanceSupport::dashboardOnly;
}

// An unknown speed name is answered before the request counter moves, so a key read already under
// way is not superseded.
void TessalComposerControlsModel::selectResponseSpeed(const QString& speed) {
    const auto value = tessalResponseSpeedFromRaw(speed.toStdString());
    if (!value) {
        emit responseSpeedSelected(false);
        return;
    }
    selectResponseSpeed(*value);
}

// Refusals, an unchanged speed and the builder path emit their answer before this returns, so a
// caller has to be connected beforehand. The key path answers when its reader calls back, unless
// this object is gone by then.
void TessalComposerControlsModel::selectResponseSpeed(TessalResponseSpeed speed, ProviderBuilder providerBuilder,
                                                      std::optional<KeyReader> readKey) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // A later choice makes an earlier one still reading its key give up.
    const std::uint64_t request = ++responseSpeedRequest_;
    // The counter has already moved when the tests below run, so even a refused choice makes an
    // earlier pending one answer false.
    const auto& selection = *with_.modelSelection;
    if (!canSelectResponseSpeed()) {
        emit responseSpeedSelected(false);
        return;
    }
    const auto active = selection.activeConnectionProfile();
    if (speed == TessalResponseSpeed::fast &&
        !TessalResponseSpeedPolicy::supportsFast(active ? &*active : nullptr, selection.selectedModel())) {
        emit responseSpeedSelected(false);
        return;
    }
    // The edit starts from the stored list's entry. On the key path the reply compares the active
    // profile with this copy, so the two have to be equal for the change to go through.
    const auto& profiles = selection.connectionProfiles();
    const auto found = std::find_if(profiles.begin(), profiles.end(), [&selection](const auto& profile) {
        return selection.activeConnectionID() && profile.id == *selection.activeConnectionID();
    });
    if (found == profiles.end()) {
        emit responseSpeedSelected(false);
        return;
    }
    const ModelConnectionProfile current = *found;
    // A profile with no stored speed counts as standard: choosing Standard there succeeds at once
    // without a key read or a save, while choosing Fast goes on.
    if (current.settings.responseSpeed.value_or(TessalResponseSpeed::standard) == speed) {
        emit responseSpeedSelected(true);
        return;
    }
    const ModelConnectionProfile checked = validatedOrAsIs(current);
    // Taken before the change: the revision later shows whether the connection changed during the
    // key read, and the whole value lets the host carry the feature checks over.
    const TessalModelFeatureSelection previous{checked, checked.selectedModel, selection.connectionRevision()};
    ModelConnectionProfile updated = current;
    updated.settings.responseSpeed = speed;

    // The builder runs within this call, so there is no later reply to check for staleness. What
    // it throws goes to saveResponseSpeed, which shows it and refuses the change.
    if (providerBuilder) {
        std::shared_ptr<ModelProvider> provider;
        std::exception_ptr failure;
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
    KeyReader reader = readKey ? std::move(*readKey) : host_.keyReader();
    QPointer<TessalComposerControlsModel> weak(this);
    // The lambda captures copies because this call's locals may be gone when the reply comes; the
    // weak pointer covers destruction in between.
    reader(current.id, [weak, request, current, updated, previous](TessalKeyReadResult result) {
        if (!weak) return;
        auto& self = *weak;
        const auto& selection = *self.with_.modelSelection;
        // If Fast is request 1 and Standard follows as request 2 before the key arrives, reply 1
        // finds that 1 is not 2 and answers false without saving. The revision and profile
        // comparisons catch changes made to the connection by other means.
        const bool stillCurrent = !self.with_.quit->isQuitting() && request == self.responseSpeedRequest_ &&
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
                // The key is present here: there was no read error, and a reply with neither error
                // nor key was turned away above.
                provider = selection.providers().configured(updated, *result.key);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        emit self.responseSpeedSelected(self.saveResponseSpeed(updated, previous, std::move(provider), failure));
    });
}

// Storage comes first and the live selection second, so a failing save leaves the provider,
// profiles and feature checks as they were and changes only the connection error. A failure handed
// in by the caller skips the save altogether.
bool TessalComposerControlsModel::saveResponseSpeed(const ModelConnectionProfile& updated,
                                                    const TessalModelFeatureSelection& previous,
                                                    std::shared_ptr<ModelProvider> provider,
                                                    std::exception_ptr failure) {
    auto& selection = *with_.modelSelection;
    ModelConnectionState state;
    if (!failure) {
        // The whole state is saved, not one profile, so the active identifier and built-in
        // settings must be filled in too, or they would be handed to the store empty.
        state.profiles = selection.connectionProfiles();
        for (auto& profile : state.profiles)
            if (profile.id == updated.id) profile = updated;
        state.activeConnectionID = selection.activeConnectionID();
        state.builtinSettings = selection.builtinModelSettings();
        try {
            // Thrown inside the try so that it ends in the same error path as a failing write,
            // before save is reached.
            if (!selection.modelConnectionsWritable())
                throw ModelProviderError::invalidSettings(
                    TessalAppText::string("statusConnectionStorageRecovery",
                                          "The saved model connections need recovery before changes can be saved. The "
                                          "original file has been preserved."));
            // Without a store the change is made in memory only and still counts as success.
            if (selection.store()) selection.store()->save(state);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure) {
        selection.setConnectionError(TessalShownText::sentenceOf(failure));
        return false;
    }
    // Verification is cancelled before the provider it may be using is replaced. The profiles can
    // be moved out now that the save has read them, and the checks are carried over once the
    // updated connection is in place.
    with_.modelFeatures->cancelVerification();
    selection.replaceConfiguredProvider(std::move(provider), std::move(state.profiles));
    host_.retainFeatureChecks(previous, updated);
    selection.setConnectionError(std::nullopt);
    return true;
}

// The composer's view.

QString TessalComposerControlsModel::draftTaskFilename() const {
    const auto filename = host_.draftTaskFilename();
    return filename ? QString::fromStdString(*filename) : QString();
}

bool TessalComposerControlsModel::isBuiltinConnectionActive() const {
    return with_.modelSelection->isBuiltinConnection();
}

// The announced values.

QVariant TessalComposerControlsModel::current(Value which) const {
    // Computes the value afresh. The valueCount entry is the size of the enum, not a value, and
    // gives an empty QVariant.
    switch (which) {
        case effortValue:
            return effortState();
        case responseSpeedValue:
            return responseSpeedState();
        case draftTaskFilenameValue:
            return draftTaskFilename();
        case builtinConnectionActiveValue:
            return isBuiltinConnectionActive();
        case valueCount:
            break;
    }
    return {};
}

// The properties read through here and not through current, so what a binding sees stays in step
// with the change signals.
const QVariant& TessalComposerControlsModel::announced(Value which) const {
    return announced_.get(which, [this](std::size_t index) { return current(static_cast<Value>(index)); });
}

void TessalComposerControlsModel::refresh() {
    using Signal = void (TessalComposerControlsModel::*)();
    // The order must match the Value enum, since one index picks both the value and its signal:
    // index 2 reads draftTaskFilenameValue and emits draftTaskFilenameChanged. A value added
    // without a signal here would leave a null entry in the array.
    static constexpr std::array<Signal, valueCount> changes = {
        &TessalComposerControlsModel::effortStateChanged, &TessalComposerControlsModel::responseSpeedStateChanged,
        &TessalComposerControlsModel::draftTaskFilenameChanged,
        &TessalComposerControlsModel::builtinConnectionActiveChanged};
    announced_.refresh([this](std::size_t index) { return current(static_cast<Value>(index)); },
                       [this](std::size_t index) { emit(this->*changes[index])(); });
}

}  // namespace tessal
