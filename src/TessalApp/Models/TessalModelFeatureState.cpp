/*
 * Keeps at most one tool result and one thinking result per selection; a new one replaces the old.
 * A verification runs under a random id: starting it stores the id and the handle, and its finish
 * callback clears them only while that id is current. Each change made here is announced by
 * changed().
 */
#include "TessalApp/Models/TessalModelFeatureState.h"

#include <QPointer>
#include <algorithm>

namespace tessal {

void TessalModelFeatureState::record(TessalNativeToolVerification result,
                                     const TessalModelFeatureSelection& selection) {
    std::erase_if(toolChecks_, [&](const TessalModelToolCheck& check) { return check.selection == selection; });
    toolChecks_.push_back({selection, result});
    emit changed();
}

void TessalModelFeatureState::record(const TessalModelThinkingSupport& support,
                                     const TessalModelFeatureSelection& selection) {
    std::erase_if(thinkingChecks_, [&](const TessalModelThinkingCheck& check) { return check.selection == selection; });
    thinkingChecks_.push_back({selection, support});
    emit changed();
}

void TessalModelFeatureState::removeChecks(const Uuid& connectionID) {
    auto ofConnection = [&](const auto& check) {
        return check.selection.connection && check.selection.connection->id == connectionID;
    };
    // The sum runs both erasures, where || could skip the second, and leaves one signal for both
    // lists.
    const auto removed = std::erase_if(toolChecks_, ofConnection) + std::erase_if(thinkingChecks_, ofConnection);
    if (removed > 0) emit changed();
}

void TessalModelFeatureState::removeChecks(const TessalModelFeatureSelection& selection) {
    auto matches = [&](const auto& check) { return check.selection == selection; };
    const auto removed = std::erase_if(toolChecks_, matches) + std::erase_if(thinkingChecks_, matches);
    if (removed > 0) emit changed();
}

void TessalModelFeatureState::startVerification(Verification verification) {
    const Uuid id = Uuid::random();
    // Id and handle are stored before the work starts, so a verification that finishes at once
    // still finds its id.
    verificationID_ = id;
    TessalRunHandle handle;
    verificationTask_ = handle;
    emit changed();
    QPointer<TessalModelFeatureState> weak(this);
    verification(handle, [weak, id, handle] {
        handle.markDone();
        if (weak) weak->finishVerification(id);
    });
}

void TessalModelFeatureState::finishVerification(const Uuid& id) {
    // A cancelled or replaced check ends here with an old id and must not clear its successor.
    if (verificationID_ != id) return;
    verificationID_.reset();
    verificationTask_.reset();
    emit changed();
}

std::optional<TessalRunHandle> TessalModelFeatureState::cancelVerification() {
    auto task = std::move(verificationTask_);
    const bool wasVerifying = verificationID_.has_value();
    verificationID_.reset();
    // A moved-from optional still counts as holding a value, so it is emptied explicitly.
    verificationTask_.reset();
    if (task) task->cancel();
    if (wasVerifying) emit changed();
    return task;
}

}  // namespace tessal
