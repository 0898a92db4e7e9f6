// Preparing a read-only chat about an accessibility snapshot; it sends nothing.

#include "Platform/DateLabels.h"
#include "TessalApp/Core/AppModel.h"
#include "TessalApp/Core/TessalAppText.h"
#include "TessalAutomation/Desktop/AutomationSnapshot.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"
#include "TessalLocalization/TessalResourceLanguage.h"

namespace tessal {
namespace {

// Turns a captured snapshot into a chat draft. The conversation and its mode are settled first,
// then the text is cut to a byte limit, wrapped in markers and put in the composer. Nothing is
// sent here; a flag marks the next send before the automation view is hidden.
constexpr std::size_t kSnapshotBytes = 8000;

}  // namespace

void AppModel::discussSnapshot(const AutomationSnapshot& snapshot) {
    TESSAL_ASSERT_ON_MAIN(*executor_);
    // Runs before the composer is touched, so the mode and draft go to a conversation that can
    // take chat mode.
    if (!isConversationModeCompatible(ComposerMode::chat)) newConversation();
    composer_->setMode(ComposerMode::chat);
    const std::string bounded = TessalConversationRequestContext::bytePrefix(snapshot.text, kSnapshotBytes);
    const locale::DateLabels labels(toRaw(resolved(tessalResourceLanguageSelection())));
    std::string draft = "Help me understand this read-only snapshot of " + snapshot.applicationName + ", captured at " +
                        labels.shortTime(snapshot.capturedAt) + ". Do not perform any actions.\n\n<app-snapshot>\n" +
                        bounded;
    // A size difference reveals a cut: a 9000-byte text exceeds the limit and gains the note, a
    // 300-byte one goes without.
    if (bounded.size() != snapshot.text.size()) draft += "\n[snapshot excerpt truncated]";
    draft += "\n</app-snapshot>";
    composer_->setDraft(std::move(draft));
    forceConversationNextSend_ = true;
    setStatusMessage(TessalAppText::string("statusSnapshotReadOnly",
                                           "This snapshot will be discussed without taking computer actions."));
    appNavigation_->setShowAutomation(false);
}

}  // namespace tessal
