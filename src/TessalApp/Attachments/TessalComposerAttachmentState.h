#pragma once

// The images, screenshots and folders attached to the draft; shut-down resets the
// screenshot and folder drafts. It holds none so far.

#include <QObject>

namespace tessal {

class TessalComposerAttachmentState : public QObject {
    Q_OBJECT
public:
    explicit TessalComposerAttachmentState(QObject* parent = nullptr) : QObject(parent) {}

    virtual void resetScreenshotDraft() {}
    virtual void resetFolderAttachmentDraft() {}

signals:
    void changed();
};

}  // namespace tessal
