// What the automation centre's window reads of its model beside the published state: the
// review dialog's presentation, the snapshot handed to a chat, and the performance
// tiles' texts.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "Platform/ByteCountFormat.h"
#include "Platform/Text.h"
#include "TessalApp/Automation/AutomationModel.h"
#include "TessalApp/Automation/TessalAutomationOptions.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalModelSelectionRecords.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

// Capping comes before the signed cast because a count above the signed 64-bit maximum would
// otherwise turn negative: 2^64 - 1 is formatted as 2^63 - 1, not as -1.
QString byteCount(std::uint64_t bytes) {
    const auto clamped = static_cast<std::int64_t>(
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
    return QString::fromStdString(
        locale::formatByteCount(clamped, locale::ByteCountStyle::memory, interfaceLanguage()));
}

// "%.0f%%" of the table with the rounded percentage put in; the table's text is never
// used as a format.
QString cpuPercent(double fraction) {
    // Worked through, a fraction of 0.426 prints as "43", the table text "%.0f%%" becomes "43%%",
    // and the last replacement leaves "43%". The fraction is not capped, so 1.5 reads "150%";
    // performanceTexts keeps NaN and infinity out.
    char number[32];
    std::snprintf(number, sizeof number, "%.0f", fraction * 100);
    std::string text = TessalAppText::string("automationCenterCpuPercent", "%.0f%%");
    text = text::replacingAll(text, "%.0f", number);
    return QString::fromStdString(text::replacingAll(text, "%%", "%"));
}

}  // namespace

// The presentation gets this model as its parent, so Qt deletes it together with the model, and
// the callbacks that capture this do not outlive it.
void AutomationModel::makeReviewPresentation() {
    reviewPresentation_ = new TessalActionReviewPresentation(
        {[this] { setShowConfirmation(false); }, [this] { executeReviewed(); }, [this] { dismissReview(); }}, this);
    // Both fields are read anew on each signal, so it does not matter which of the two changed.
    // Without a pending action an empty review is sent. Nothing is published until the first
    // signal arrives.
    const auto publish = [this] {
        std::optional<TessalActionReviewPresentation::Review> review;
        if (pendingAction_)
            review = TessalActionReviewPresentation::Review{pendingAction_->id.text(), pendingAction_->details.text()};
        reviewPresentation_->update(showConfirmation_, std::move(review));
    };
    connect(this, &AutomationModel::pendingActionChanged, reviewPresentation_, publish);
    connect(this, &AutomationModel::showConfirmationChanged, reviewPresentation_, publish);
}

void AutomationModel::discussSnapshot() {
    if (closed_ || !bound() || !chatActions_ || !snapshot_ || isPlanning_ || isFollowingTask_ ||
        foregroundRun_->isGenerating())
        return;
    // A copy is handed over, so the argument stays intact even if the model replaces or clears
    // snapshot_ during the call.
    const auto snapshot = *snapshot_;
    chatActions_->discussSnapshot(snapshot);
}

// Without a status all four tiles say "Measuring". With one, just the CPU tile can still say so,
// when its value is absent or not finite; memory and disk show the free bytes, zero included.
QVariantMap AutomationModel::performanceTexts(const std::optional<SystemStatus>& status) {
    const QString measuring = QString::fromStdString(TessalAppText::string("appAutomationMeasuring", "Measuring"));
    if (!status) return {{"cpu", measuring}, {"memory", measuring}, {"disk", measuring}, {"thermal", measuring}};
    return {
        {"cpu", status->cpuUtilization && std::isfinite(*status->cpuUtilization) ? cpuPercent(*status->cpuUtilization)
                                                                                 : measuring},
        {"memory", byteCount(status->memoryFreeBytes)},
        {"disk", byteCount(status->diskFreeBytes)},
        {"thermal", QString::fromStdString(TessalAutomationLabels::thermalState(status->thermalState))}};
}

}  // namespace tessal
