#pragma once

// Whether the composer holds something of the user's for the selected chat that leaving
// the chat now would drop: a queued message being edited or steered, the chat's queue, an
// unsent draft, attached files, a drafted image or folder, or one being imported.

namespace tessal {

struct Conversation;
class TessalComposerAttachmentState;
class TessalComposerModel;

// `selected`: the selected chat, if any; `importing`: whether an attachment import runs.
bool composerHoldsUnsentWork(const TessalComposerModel& composer, const TessalComposerAttachmentState& attachments,
                             const Conversation* selected, bool importing);

}  // namespace tessal
