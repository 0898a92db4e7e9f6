// What the "Model, effort, and speed" popover reads and calls: the effort's title,
// description and slider place, its changes by place, step and level, and the state of
// the Standard / Fast choice.

#include "Platform/MainExecutor.h"
#include "TessalApp/Composer/TessalEffortPresentation.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalApp/Models/TessalModelDownloads.h"
#include "TessalApp/Models/TessalModelManagerModel.h"
#include "TessalModelData/Catalog/TessalResponseSpeedPolicy.h"

namespace tessal {
namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Effort stays fixed while the model manager bars a change of selection or a download is running.
// The views read this as canChange, and selectDevelopmentEffort() enforces it.
bool AppModel::canChangeEffort() const {
    return modelManager_->canManageModelSelection() && !modelDownloads_->hasActiveTransfer();
}

// The slider, the steps and the named levels all end here, so this one check covers them. False
// means that the composer was left untouched; true is also returned when the effort was already
// the same.
bool AppModel::selectDevelopmentEffort(AgentEffort effort) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    if (!canChangeEffort()) return false;
    composer_->setEffort(effort);
    return true;
}

QVariantMap AppModel::effortState() const {
    const AgentEffort effort = composer_->effort();
    const auto& selection = *modelSelection_;
    const auto profile = selection.activeConnectionProfile();
    // The policy takes a pointer, null without an active connection. It points into the local
    // optional, which must outlive the call.
    const auto speed =
        TessalResponseSpeedPolicy::effectiveSpeed(profile ? &*profile : nullptr, selection.selectedModel());
    const std::string title = TessalEffortPresentation::title(effort);
    const std::string description = TessalEffortPresentation::description(effort);
    // The values fill the placeholders in order: model, effort, speed. The tool tip below reuses
    // this line and adds the description under it.
    const std::string summary = TessalAppText::bundle().format(
        "workspaceInferenceSelectionSummary", "Model: %@. Effort: %@. Speed: %@.",
        {TessalInferenceSelectionPresentation::modelName(selection.modelInUse(), selection.automaticModelSelection()),
         title, TessalInferenceSelectionPresentation::speedTitle(speed)});
    const auto raw = toRaw(effort);
    return {{"effort", QString::fromUtf8(raw.data(), static_cast<int>(raw.size()))},
            {"title", qtext(title)},
            {"description", qtext(description)},
            {"position", TessalEffortPresentation::sliderPosition(effort)},
            {"canChange", canChangeEffort()},
            {"summary", qtext(summary)},
            {"toolTip", qtext(summary + "\n" + description)}};
}

bool AppModel::selectEffortAt(double position) {
    return selectDevelopmentEffort(TessalEffortPresentation::manualEffort(position));
}

// Checked before the step is worked out from the current effort; selectDevelopmentEffort() then
// checks again.
bool AppModel::stepEffort(int steps) {
    if (!canChangeEffort()) return false;
    return selectDevelopmentEffort(TessalEffortPresentation::steppedEffort(composer_->effort(), steps));
}

// A text that names no effort level gives false and changes nothing.
bool AppModel::selectEffort(const QString& raw) {
    const auto effort = agentEffortFromRaw(raw.toStdString());
    return effort && selectDevelopmentEffort(*effort);
}

// Only computes a place from the view's measurements; the effort does not change.
double AppModel::effortPositionAt(double width, double x, double shown) const {
    return TessalEffortSliderGeometry{width, shown}.positionAt(x);
}

QVariantMap AppModel::responseSpeedState() const {
    const auto& selection = *modelSelection_;
    const auto profile = selection.activeConnectionProfile();
    const ModelConnectionProfile* connection = profile ? &*profile : nullptr;
    const bool fastSupported = TessalResponseSpeedPolicy::supportsFast(connection, selection.selectedModel());
    const bool selectable = canSelectResponseSpeed();
    const auto effective = TessalResponseSpeedPolicy::effectiveSpeed(connection, selection.selectedModel());
    // The caption follows support alone, not whether a choice is possible now. With a supported
    // model and selection barred, both buttons are disabled and the caption still describes Fast.
    const std::string caption =
        fastSupported
            ? TessalAppText::string("workspaceFastSpeedDescription",
                                    "Faster OpenAI responses at higher API rates. Effort stays the same.")
            : TessalAppText::string("workspaceFastSpeedUnavailable", "Fast is available with supported OpenAI models.");
    const auto raw = toRaw(effective);
    // Standard needs only that a choice is allowed, while Fast also needs a supporting connection
    // and model. The effective speed is reported separately from both.
    return {{"effective", QString::fromUtf8(raw.data(), static_cast<int>(raw.size()))},
            {"standardEnabled", selectable},
            {"fastEnabled", selectable && fastSupported},
            {"caption", qtext(caption)},
            {"connectionError", qtext(selection.connectionError().value_or(""))},
            // Changes when the active connection or the selected model changes.
            {"selectionKey", qtext((selection.activeConnectionID() ? selection.activeConnectionID()->text() : "") +
                                   "\n" + selection.selectedModel())}};
}

}  // namespace tessal
