/*
 * Keeps the composer's drafts and tells views when they change. Setters store the new value before
 * they emit, so a slot that reads back sees the new state. The resets ask a running import to
 * stop, replace the draft, and then signal only what had been filled or loading. The row builders
 * turn the drafts into plain maps for the views.
 */
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"

#include <QVariantMap>

namespace tessal {

// A stop_source does not request a stop when it is destroyed, so it is asked for here. The request
// does not wait: a worker ends only when it checks its token.
TessalComposerAttachmentState::~TessalComposerAttachmentState() {
    if (folderAttachmentImportTask) folderAttachmentImportTask->request_stop();
    if (screenshotImportTask) screenshotImportTask->request_stop();
}

// Emits even for an equal list, as images are not compared.
void TessalComposerAttachmentState::setImages(std::vector<TessalImageAttachment> images) {
    screenshotDraft_.images = std::move(images);
    emit imagesChanged();
}

void TessalComposerAttachmentState::setFolders(std::vector<TessalFolderAttachment> folders) {
    folderAttachmentDraft_.folders = std::move(folders);
    emit foldersChanged();
}

// Both loading flags share one signal, while isImporting is their OR. If folders are already
// loading and images start too, the signal fires although isImporting stays true.
void TessalComposerAttachmentState::setImagesLoading(bool loading) {
    if (screenshotDraft_.isLoading == loading) return;
    screenshotDraft_.isLoading = loading;
    emit importingChanged();
}

void TessalComposerAttachmentState::setFoldersLoading(bool loading) {
    if (folderAttachmentDraft_.isLoading == loading) return;
    folderAttachmentDraft_.isLoading = loading;
    emit importingChanged();
}

void TessalComposerAttachmentState::setShowScreenshotPicker(bool shown) {
    if (showScreenshotPicker_ == shown) return;
    showScreenshotPicker_ = shown;
    emit showScreenshotPickerChanged();
}

QString TessalComposerAttachmentState::screenshotCaptureTokenText() const {
    return screenshotCaptureToken ? QString::fromStdString(screenshotCaptureToken->text()) : QString();
}

void TessalComposerAttachmentState::setAttachedFiles(std::vector<AttachedFile> files) {
    // The files carry no identity of their own: only clearing an empty list is no change.
    const bool same = attachedFiles.empty() && files.empty();
    attachedFiles = std::move(files);
    // Replacing two files with two others, or with the same two, emits; empty to empty does not.
    if (!same) emit attachedFilesChanged();
}

void TessalComposerAttachmentState::setPendingAttachments(std::set<Uuid> pending) {
    if (pending == pendingAttachments) return;
    pendingAttachments = std::move(pending);
    emit pendingAttachmentsChanged();
}

void TessalComposerAttachmentState::setGates(bool folders, bool screenshots, const QString& hint) {
    // One signal covers all three values, so they are compared together and all stored before it
    // goes out.
    if (folders == canAttachFolders_ && screenshots == canAttachScreenshots_ && hint == screenshotAnalysisHint_) return;
    canAttachFolders_ = folders;
    canAttachScreenshots_ = screenshots;
    screenshotAnalysisHint_ = hint;
    emit gatesChanged();
}

void TessalComposerAttachmentState::resetScreenshotDraft() {
    if (screenshotImportTask) screenshotImportTask->request_stop();
    screenshotImportTask.reset();
    // Both flags must be read before the draft is replaced, or the signals below would miss what
    // was dropped.
    const bool hadImages = !screenshotDraft_.images.empty();
    const bool wasLoading = screenshotDraft_.isLoading;
    screenshotDraft_ = TessalScreenshotDraft{};
    screenshotCaptureToken.reset();
    // Runs after the token is cleared, because the token's text property notifies through the
    // picker's signal and must already read as empty.
    setShowScreenshotPicker(false);
    if (hadImages) emit imagesChanged();
    if (wasLoading) emit importingChanged();
}

void TessalComposerAttachmentState::resetFolderAttachmentDraft() {
    if (folderAttachmentImportTask) folderAttachmentImportTask->request_stop();
    folderAttachmentImportTask.reset();
    const bool hadFolders = !folderAttachmentDraft_.folders.empty();
    const bool wasLoading = folderAttachmentDraft_.isLoading;
    folderAttachmentDraft_ = TessalFolderAttachmentDraft{};
    if (hadFolders) emit foldersChanged();
    if (wasLoading) emit importingChanged();
}

void TessalComposerAttachmentState::reset() {
    resetScreenshotDraft();
    resetFolderAttachmentDraft();
    // Slots called by the two resets above still see the old selection token.
    selectionToken = Uuid::random();
}

QVariantList TessalComposerAttachmentState::folderRows() const {
    QVariantList rows;
    for (const auto& folder : folderAttachmentDraft_.folders)
        rows.append(QVariantMap{{"id", QString::fromStdString(folder.id.text())},
                                {"name", QString::fromStdString(folder.name)},
                                {"included", folder.summary.includedFileCount},
                                {"skipped", folder.summary.skippedFileCount},
                                {"isLimited", folder.summary.isLimited}});
    return rows;
}

QVariantList TessalComposerAttachmentState::imageRows() const {
    QVariantList rows;
    for (const auto& image : screenshotDraft_.images)
        rows.append(
            QVariantMap{{"id", QString::fromStdString(image.id.text())}, {"name", QString::fromStdString(image.name)}});
    return rows;
}

}  // namespace tessal
