#pragma once

// The files, images, screenshots and folders attached to the draft, and the workspace
// selection token: every workspace selection takes a fresh `generation`, and a load in
// flight goes on only while its token is still the current one.

#include <QObject>
#include <set>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {

class TessalComposerAttachmentState : public QObject {
    Q_OBJECT
public:
    explicit TessalComposerAttachmentState(QObject* parent = nullptr) : QObject(parent) {}

    virtual void resetScreenshotDraft() {}
    virtual void resetFolderAttachmentDraft() {}
    // Whether a screenshot or folder draft is open; there are none yet.
    virtual bool hasDrafts() const { return false; }

    std::vector<AttachedFile> attachedFiles;
    std::set<Uuid> pendingAttachments;
    Uuid generation = Uuid::random();

    // A new selection: the attachments are dropped and any load in flight goes stale.
    void resetForWorkspaceSelection() {
        attachedFiles.clear();
        resetScreenshotDraft();
        resetFolderAttachmentDraft();
        generation = Uuid::random();
        pendingAttachments.clear();
        emit changed();
    }

signals:
    void changed();
};

}  // namespace tessal
