/*
 * Stops at the first sign of unsent work: the composer's own pending messages, the selected chat's
 * queue, the draft, then attachments and a running import.
 */
#include "TessalApp/Attachments/TessalUnsentWork.h"

#include "Platform/Text.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

bool composerHoldsUnsentWork(const TessalComposerModel& composer, const TessalComposerAttachmentState& attachments,
                             const Conversation* selected, bool importing) {
    if (composer.isEditingQueuedMessage() || !composer.pendingSteeringIDs().empty()) return true;
    if (selected && selected->queuedMessages && !selected->queuedMessages->empty()) return true;
    // A draft of spaces or line breaks alone counts as empty.
    if (!text::isWhitespaceOrEmpty(composer.draft())) return true;
    return !attachments.attachedFiles.empty() || attachments.hasDrafts() || importing;
}

}  // namespace tessal
