// Preparing a read-only chat about an accessibility snapshot; it sends nothing.

#include "Platform/DateLabels.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppNavigationState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Conversations/TessalChatActionsState.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

// Offers a captured snapshot as a draft in chat mode, without sending it. The host first provides
// a conversation that fits, the composer then takes the mode and the bounded text, and a signal
// announces the waiting draft before the status line and navigation change.
constexpr std::size_t kSnapshotBytes = 8000;

}  // namespace

void TessalChatActionsState::discussSnapshot(const AutomationSnapshot& snapshot) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    // Has to precede the composer calls, or the mode and draft would be set before the switch to
    // the new chat.
    if (!host_.isChatModeCompatible(ComposerMode::chat)) host_.startNewChat();
    with_.composer->setMode(ComposerMode::chat);
    const std::string bounded = TessalConversationRequestContext::bytePrefix(snapshot.text, kSnapshotBytes);
    const locale::DateLabels labels(toRaw(resolved(tessalResourceLanguageSelection())));
    std::string draft = "Help me understand this read-only snapshot of " + snapshot.applicationName + ", captured at " +
                        labels.shortTime(snapshot.capturedAt) + ". Do not perform any actions.\n\n<app-snapshot>\n" +
                        bounded;
    // The note stands before the closing marker, beside the excerpt it describes, and is added
    // only if the prefix is shorter than the text.
    if (bounded.size() != snapshot.text.size()) draft += "\n[snapshot excerpt truncated]";
    draft += "\n</app-snapshot>";
    with_.composer->setDraft(std::move(draft));
    // Emitted once the draft is set, so a directly connected slot runs after the composer has
    // received it.
    emit snapshotOffered();
    with_.statusLines->setStatus(TessalShownText::key(
        "statusSnapshotReadOnly", "This snapshot will be discussed without taking computer actions."));
    with_.navigation->setShowAutomation(false);
}

}  // namespace tessal
