/*
 * Mirrors the model's confirmation state for the dialog and turns an answer into calls back to the
 * model. State comes in through `update`; `execute` and `cancel` both pass through `answers`,
 * which checks the identifier and lowers the flag before the chosen action runs.
 */
#include "TessalApp/Automation/TessalActionReviewPresentation.h"

#include <utility>

#include "TessalApp/Activity/TessalProjectApprovalPresentation.h"

namespace tessal {

TessalActionReviewPresentation::TessalActionReviewPresentation(Actions actions, QObject* parent)
    : QObject(parent), actions_(std::move(actions)) {}

void TessalActionReviewPresentation::update(bool showConfirmation, std::optional<Review> pending) {
    if (showConfirmation == showConfirmation_ && pending == pending_) return;
    showConfirmation_ = showConfirmation;
    pending_ = std::move(pending);
    emit changed();
}

QString TessalActionReviewPresentation::details() const {
    if (!pending_) return {};
    return QString::fromStdString(TessalProjectApprovalPresentation::visibleCommand(pending_->details));
}

bool TessalActionReviewPresentation::answers(const QString& id) {
    // The identifier alone would not do: `pending_` outlives the first answer, so `reviewID()`
    // still matches on a second press and only the lowered flag rejects it.
    if (!isPresented() || id != reviewID()) return false;
    // Closed before the model acts, so that a second press finds nothing to answer.
    showConfirmation_ = false;
    emit changed();
    if (actions_.lowerConfirmation) actions_.lowerConfirmation();
    return true;
}

void TessalActionReviewPresentation::execute(const QString& id) {
    if (answers(id) && actions_.executePending) actions_.executePending();
}

void TessalActionReviewPresentation::cancel(const QString& id) {
    if (answers(id) && actions_.clearPending) actions_.clearPending();
}

}  // namespace tessal
