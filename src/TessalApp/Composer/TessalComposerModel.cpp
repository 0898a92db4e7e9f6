/*
 * Holds what the composer is set to (draft, mode, effort, queueing) and tells the views about
 * changes. A setter stores its value first, then emits changed(), and adds the property's own
 * signal only when the value differs. Editing a queued message borrows the draft: the user's text
 * is put aside, and cancelling brings it back. Starting such an edit also stops the task that
 * delivers queued messages.
 */
#include "TessalApp/Composer/TessalComposerModel.h"

#include <utility>

#include "ModelDomain/Basics/AgentEffort.h"

namespace tessal {

// A snapshot for changes that touch several fields at once. values() fills it by position, so both
// must keep the same order.
struct TessalComposerModel::Values {
    std::string draft;
    ComposerMode mode;
    AgentEffort effort;
    bool queueMessages;
    std::optional<Uuid> editingQueuedMessageID;
};

TessalComposerModel::Values TessalComposerModel::values() const {
    return {draft_, mode_, effort_, queueMessages_, editingQueuedMessageID_};
}

// Call it after all fields are set, so that no handler sees a half-made change.
void TessalComposerModel::announce(const Values& before) {
    emit changed();
    if (before.draft != draft_) emit draftChanged();
    if (before.mode != mode_) emit modeChanged();
    if (before.effort != effort_) emit effortChanged();
    if (before.queueMessages != queueMessages_) emit queueMessagesChanged();
    if (before.editingQueuedMessageID != editingQueuedMessageID_) emit editingQueuedMessageChanged();
}

TessalComposerModel::TessalComposerModel(std::shared_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), view_(new TessalComposerViewState(this)) {
    // A missing entry means that queueing is on.
    if (defaults_) queueMessages_ = defaults_->boolForKey(queueMessagesKey).value_or(true);
}

void TessalComposerModel::setDraft(std::string draft) {
    // Compared before the move, which leaves the argument's content unspecified.
    const bool same = draft == draft_;
    draft_ = std::move(draft);
    emit changed();
    if (!same) emit draftChanged();
}

QString TessalComposerModel::modeText() const {
    const auto raw = toRaw(mode_);
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
}

// The new mode is set and announced before it is checked. If B is refused after A, views see B and
// then A again, and the result is false.
bool TessalComposerModel::setMode(ComposerMode mode) {
    const ComposerMode old = mode_;
    mode_ = mode;
    emit changed();
    if (mode != old) emit modeChanged();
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
    const bool same = effort == effort_;
    effort_ = effort;
    emit changed();
    if (!same) emit effortChanged();
}

QString TessalComposerModel::effortText() const {
    const auto raw = toRaw(effort_);
    return QString::fromUtf8(raw.data(), static_cast<int>(raw.size()));
}

void TessalComposerModel::setQueueMessages(bool queue) {
    const bool same = queue == queueMessages_;
    queueMessages_ = queue;
    // Stored on every call, even when the value is unchanged.
    if (defaults_) defaults_->setBool(queueMessagesKey, queue);
    emit changed();
    if (!same) emit queueMessagesChanged();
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
    // Goes up even without a task, so a number handed out earlier no longer matches.
    ++queuedMessageDelivery_;
}

std::uint64_t TessalComposerModel::startQueuedMessageDelivery() {
    cancelQueuedMessageDrainTask();
    queuedMessageDrainTask = TessalRunHandle();
    // The cancel has already raised the number once: from 5, it goes to 6 and 7 is returned.
    return ++queuedMessageDelivery_;
}

void TessalComposerModel::beginQueuedMessageEdit(const TessalQueuedMessage& message) {
    cancelQueuedMessageDrainTask();
    const auto before = values();
    draftBeforeQueueEdit_ = draft_;
    editingQueuedMessageID_ = message.id;
    draft_ = message.content;
    announce(before);
}

void TessalComposerModel::cancelQueuedMessageEdit() {
    // Without an edit there is no saved text, and going on would empty the user's draft.
    if (!editingQueuedMessageID_) return;
    const auto before = values();
    draft_ = std::move(draftBeforeQueueEdit_);
    draftBeforeQueueEdit_.clear();
    editingQueuedMessageID_.reset();
    announce(before);
}

}  // namespace tessal
