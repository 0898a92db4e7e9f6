#include "TessalApp/Composer/TessalComposerModel.h"

#include <utility>

#include "ModelDomain/Basics/AgentEffort.h"

namespace tessal {

TessalComposerModel::TessalComposerModel(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), view_(new TessalComposerViewState(this)) {
    if (defaults_) queueMessages_ = defaults_->boolForKey(queueMessagesKey).value_or(true);
}

void TessalComposerModel::setDraft(std::string draft) {
    draft_ = std::move(draft);
    emit changed();
}

QString TessalComposerModel::modeText() const {
    const auto raw = toRaw(mode_);
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
}

bool TessalComposerModel::setMode(ComposerMode mode) {
    const ComposerMode old = mode_;
    mode_ = mode;
    emit changed();
    if (isModeCompatible(mode)) {
        if (mode != old) didChangeMode();
        return true;
    }
    // The revert runs the rule once more. When the restored value is refused too, it
    // stays without a second revert, which would swap the two values without end.
    if (revertingMode_) return false;
    revertingMode_ = true;
    setMode(old);
    revertingMode_ = false;
    return false;
}

void TessalComposerModel::setEffort(AgentEffort effort) {
    effort_ = effort;
    emit changed();
}

QString TessalComposerModel::effortText() const {
    const auto raw = toRaw(effort_);
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
}

void TessalComposerModel::setQueueMessages(bool queue) {
    queueMessages_ = queue;
    if (defaults_) defaults_->setBool(queueMessagesKey, queue);
    emit changed();
}

QString TessalComposerModel::editingQueuedMessageIDText() const {
    return editingQueuedMessageID_ ? QString::fromStdString(editingQueuedMessageID_->text()) : QString();
}

void TessalComposerModel::setPendingSteeringIDs(std::set<Uuid> ids) {
    pendingSteeringIDs_ = std::move(ids);
    emit changed();
}

void TessalComposerModel::cancelQueuedMessageDrainTask() {
    if (queuedMessageDrainTask) queuedMessageDrainTask->cancel();
    queuedMessageDrainTask.reset();
    ++queuedMessageDelivery_;
}

std::uint64_t TessalComposerModel::startQueuedMessageDelivery() {
    cancelQueuedMessageDrainTask();
    queuedMessageDrainTask = TessalRunHandle();
    return ++queuedMessageDelivery_;
}

void TessalComposerModel::beginQueuedMessageEdit(const TessalQueuedMessage& message) {
    cancelQueuedMessageDrainTask();
    draftBeforeQueueEdit_ = draft_;
    editingQueuedMessageID_ = message.id;
    draft_ = message.content;
    emit changed();
}

void TessalComposerModel::cancelQueuedMessageEdit() {
    if (!editingQueuedMessageID_) return;
    draft_ = std::move(draftBeforeQueueEdit_);
    draftBeforeQueueEdit_.clear();
    editingQueuedMessageID_.reset();
    emit changed();
}

}  // namespace tessal
