#pragma once

// The composer's attachments and what their views call: the gates, the folder and image
// choosers, paste, capture and drops, the imports into the image and folder drafts (one
// at a time, each on a worker, merged in one main-thread slice while its draft token
// still holds), and the text of attached folders. The drafts themselves are kept by
// TessalComposerAttachmentState, which views reach through it (`state`). Main thread only.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Uuid.h"
#include "TessalApp/Attachments/TessalAttachmentsHost.h"
#include "TessalApp/Attachments/TessalFolderAttachment.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class TessalChatList;
class TessalComposerAttachmentState;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalModelSelectionModel;
class TessalQuitState;
class TessalScreenshotCapturing;
class TessalStatusLines;

class TessalAttachmentsModel : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("TessalApp/Attachments/TessalComposerAttachmentState.h")
    // The image and folder drafts with their gates.
    Q_PROPERTY(tessal::TessalComposerAttachmentState* state READ state CONSTANT)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalComposerAttachmentState* state = nullptr;
        TessalComposerModel* composer = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalAgentToolsModel* computerWork = nullptr;
        TessalModelSelectionModel* modelSelection = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalQuitState* quitState = nullptr;
        // The selected chat, whose mode lock the gates ask the host about.
        TessalChatList* chats = nullptr;
        // Whether a scheduled task's run executes.
        const TessalScheduledRunState* scheduledRun = nullptr;
    };
    // The desktop's side: a folder chooser with a title, and the clipboard's image bytes
    // (PNG, else TIFF).
    struct Ports {
        std::function<void(const std::string& title, std::function<void(std::vector<std::string>)> answer)>
            chooseFolders;
        std::function<std::optional<std::string>()> clipboardImage;
        // The screen capture service the pickers use; none: capture is unavailable.
        std::shared_ptr<TessalScreenshotCapturing> screenshotCapture;
    };

    TessalAttachmentsModel(TessalAttachmentsHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalComposerAttachmentState* state() const { return with_.state; }

    void setPorts(Ports ports) { ports_ = std::move(ports); }
    const std::shared_ptr<TessalScreenshotCapturing>& screenshotCapture() const { return ports_.screenshotCapture; }

    bool canAttachFolders() const;
    bool canAttachScreenshots() const;
    std::string screenshotAnalysisHint() const;
    // Sets the state's gates and images hint again, on each change of their inputs: it
    // follows its collaborators itself; the application adds the scheduled runs, which it
    // asks its host about.
    void refreshGates();

    Q_INVOKABLE void chooseFolderAttachment();
    // Asks the view for image files (`screenshotImagesChooserRequested`); its answer
    // counts only while the image draft still has the token it was asked with.
    Q_INVOKABLE void chooseScreenshotImages();
    Q_INVOKABLE void answerScreenshotImagesChooser(const QString& token, const QStringList& files);
    void answerFolderAttachmentChooser(const Uuid& token, const std::vector<std::string>& folders);
    void importFolderAttachments(const std::vector<std::filesystem::path>& folders);
    void importScreenshotImages(const std::vector<std::filesystem::path>& files);
    using ComposerAttachmentLoader = std::function<TessalComposerAttachments(std::stop_token)>;
    using ScreenshotImageLoader = std::function<std::vector<TessalImageAttachment>(std::stop_token)>;
    void loadComposerAttachments(ComposerAttachmentLoader loader);
    void loadScreenshotImages(ScreenshotImageLoader loader);
    void attachCapturedScreenshot(std::string bytes, std::string name);
    Q_INVOKABLE void pasteScreenshotImage();
    Q_INVOKABLE void openScreenshotPicker();
    // A picker state for one presentation of the picker, owned by the caller (the view).
    Q_INVOKABLE QObject* makeScreenshotPicker();
    void completeScreenshotCapture(std::string bytes, std::string name, const std::optional<Uuid>& token);
    Q_INVOKABLE void completeScreenshotCapture(const QByteArray& bytes, const QString& name, const QString& token);
    Q_INVOKABLE void removeFolderAttachment(const QString& id);
    Q_INVOKABLE void removeScreenshot(const QString& id);
    // A drop of local files or folders (`files`, absolute paths) and image data: 1 to 8
    // items; false when refused.
    bool acceptComposerDrop(const std::vector<std::filesystem::path>& files, const std::vector<std::string>& images);
    Q_INVOKABLE bool acceptComposerDrop(const QList<QUrl>& urls, const QVariantList& images);

    static std::string folderAttachmentContext(const std::vector<TessalFolderAttachment>& folders);
    // What is sent for a draft with folders and no text of its own.
    static std::string folderAttachmentAnalysisPrompt();
    // The names of the folders in a message's recorded context, in attachment order.
    static std::vector<std::string> attachedFolderNames(const std::string& context);
    // The most a folder block may take: what the attach gate lets through.
    static std::size_t folderAttachmentContextBudget();
    // A folder block within `limit` bytes: whole, or cut after a whole excerpt, keeping the
    // opening, each kept folder's preamble and inventory, and the closing tag.
    static std::string boundedFolderAttachmentContext(const std::string& block, std::size_t limit);
    // The newest user message's <attached-folders> block among the recorded contexts.
    static std::optional<std::string> folderAttachmentReferenceContext(
        const std::vector<ChatMessage>& messages, const std::map<std::string, std::string>& context);

signals:
    void screenshotImagesChooserRequested(const QString& token);

private:
    bool isOpen() const;
    void clearAttachmentReadyStatus();
    void finishComposerAttachments(const Uuid& token, TessalComposerAttachments result, std::exception_ptr failure);
    void finishScreenshotImages(const Uuid& token, std::vector<TessalImageAttachment> images,
                                std::exception_ptr failure);

    Collaborators with_;
    TessalAttachmentsHost& host_;
    TessalComposerAttachmentState& state_;
    Ports ports_;
};

}  // namespace tessal
