#pragma once

// What waits beside the composer's text until the next message is sent: the image draft
// and the folder draft with the stop handles of the imports that fill them, the
// screenshot picker flag, the selected project files, and the workspace selection token
// (every workspace selection takes a fresh `selectionToken`, and a load in flight goes
// on only while its token is still the current one). It holds data and reset rules and
// starts no work; TessalAttachmentsModel runs the imports and sets the gates.
// Main thread only.

#include <QObject>
#include <QVariantList>
#include <optional>
#include <set>
#include <stop_token>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalApp/Attachments/TessalFolderAttachment.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {

class TessalComposerAttachmentState : public QObject {
    Q_OBJECT
    // [{id, name, included, skipped, isLimited}] in attachment order.
    Q_PROPERTY(QVariantList folders READ folderRows NOTIFY foldersChanged)
    // [{id, name}] in attachment order; the bytes are image://attachment/<id>.
    Q_PROPERTY(QVariantList images READ imageRows NOTIFY imagesChanged)
    Q_PROPERTY(bool isImporting READ isImporting NOTIFY importingChanged)
    Q_PROPERTY(bool showScreenshotPicker READ showScreenshotPicker WRITE setShowScreenshotPicker NOTIFY
                   showScreenshotPickerChanged)
    // The image draft's token when the picker opened, as text ("" when none).
    Q_PROPERTY(QString screenshotCaptureToken READ screenshotCaptureTokenText NOTIFY showScreenshotPickerChanged)
    // The attachments model's gates and the images hint, set whenever their inputs change.
    Q_PROPERTY(bool canAttachFolders READ canAttachFolders NOTIFY gatesChanged)
    Q_PROPERTY(bool canAttachScreenshots READ canAttachScreenshots NOTIFY gatesChanged)
    Q_PROPERTY(QString screenshotAnalysisHint READ screenshotAnalysisHint NOTIFY gatesChanged)
public:
    explicit TessalComposerAttachmentState(QObject* parent = nullptr) : QObject(parent) {}
    ~TessalComposerAttachmentState() override;

    const TessalScreenshotDraft& screenshotDraft() const { return screenshotDraft_; }
    const TessalFolderAttachmentDraft& folderAttachmentDraft() const { return folderAttachmentDraft_; }
    void setImages(std::vector<TessalImageAttachment> images);
    void setFolders(std::vector<TessalFolderAttachment> folders);
    void setImagesLoading(bool loading);
    void setFoldersLoading(bool loading);

    // The stop handles of the running imports; a newer import replaces the handle
    // without stopping the older one, a reset stops it.
    std::optional<std::stop_source> folderAttachmentImportTask;
    std::optional<std::stop_source> screenshotImportTask;
    std::optional<Uuid> screenshotCaptureToken;

    bool showScreenshotPicker() const { return showScreenshotPicker_; }
    void setShowScreenshotPicker(bool shown);
    QString screenshotCaptureTokenText() const;

    void resetScreenshotDraft();
    void resetFolderAttachmentDraft();
    // Both drafts, then a fresh selection token.
    void reset();

    // Whether an image or a folder waits for the next message.
    virtual bool hasDrafts() const {
        return !screenshotDraft_.images.empty() || !folderAttachmentDraft_.folders.empty();
    }
    bool isImporting() const { return screenshotDraft_.isLoading || folderAttachmentDraft_.isLoading; }

    // Read here, written through the setters, which the send gate follows.
    std::vector<AttachedFile> attachedFiles;
    std::set<Uuid> pendingAttachments;
    Uuid selectionToken = Uuid::random();
    void setAttachedFiles(std::vector<AttachedFile> files);
    void setPendingAttachments(std::set<Uuid> pending);

    // A new selection: the attachments are dropped and any load in flight goes stale.
    void resetForWorkspaceSelection() {
        setAttachedFiles({});
        reset();
        setPendingAttachments({});
        emit changed();
    }

    bool canAttachFolders() const { return canAttachFolders_; }
    bool canAttachScreenshots() const { return canAttachScreenshots_; }
    QString screenshotAnalysisHint() const { return screenshotAnalysisHint_; }
    void setGates(bool folders, bool screenshots, const QString& hint);

    QVariantList folderRows() const;
    QVariantList imageRows() const;

signals:
    void changed();
    void foldersChanged();
    void imagesChanged();
    void importingChanged();
    void showScreenshotPickerChanged();
    void gatesChanged();
    void attachedFilesChanged();
    void pendingAttachmentsChanged();

private:
    TessalScreenshotDraft screenshotDraft_;
    TessalFolderAttachmentDraft folderAttachmentDraft_;
    bool showScreenshotPicker_ = false;
    bool canAttachFolders_ = false;
    bool canAttachScreenshots_ = false;
    QString screenshotAnalysisHint_;
};

}  // namespace tessal
