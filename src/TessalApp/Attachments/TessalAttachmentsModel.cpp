// Every import runs on a worker and comes back in one main-thread slice that checks that
// the model lives, is not quitting, that the draft's token is unchanged and that the mode
// still fits the chat before it merges.

#include "TessalApp/Attachments/TessalAttachmentsModel.h"

#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include "ModelDomain/Providers/ModelCatalog.h"
#include "Platform/MainExecutor.h"
#include "Platform/SafeFile.h"
#include "TessalApp/AgentTools/TessalAgentToolsModel.h"
#include "TessalApp/AgentTools/TessalScreenshotImageLoader.h"
#include "TessalApp/AgentTools/TessalScreenshotSource.h"
#include "TessalApp/Attachments/TessalComposerAttachmentState.h"
#include "TessalApp/Attachments/TessalFolderAttachmentScan.h"
#include "TessalApp/Attachments/TessalScreenshotPickerState.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalChatList.h"
#include "TessalApp/Basics/TessalQuitState.h"
#include "TessalApp/Basics/TessalScheduledRunState.h"
#include "TessalApp/Basics/TessalScreenshotErrorPresentation.h"
#include "TessalApp/Basics/TessalStatusLines.h"
#include "TessalApp/Composer/TessalComposerModel.h"
#include "TessalApp/Models/TessalModelSelectionModel.h"
#include "TessalConversation/Runs/TessalForegroundRun.h"

namespace tessal {
namespace {

constexpr std::size_t kMaximumFolders = 4;
// Counts files and image data of one drop together. It does not replace the limits per kind: a
// drop of five folders passes here and is refused when the result is merged.
constexpr std::size_t kMaximumDropItems = 8;
// The folder block, the chat system prompt and this reserve stay below the chat budget.
constexpr std::size_t kFolderContextReserve = 200;
constexpr std::size_t kFolderContextBudget = 24'000;
// What the send's folder check adds to the block besides the prompt; each image counts as
// TessalImageAttachment::estimatedContextTokens bytes in the same budget.
constexpr std::size_t kFolderSendReserve = 400;

// Runs `work` on a worker and hands its result or failure to `done` on the main thread.
template <typename Result>
void runImport(const std::shared_ptr<MainExecutor>& executor, const std::stop_source& stop,
               std::function<Result(std::stop_token)> work, std::function<void(Result, std::exception_ptr)> done) {
    // The captured stop source is a copy that shares its state with the one the caller stores, so
    // a stop requested there reaches the worker.
    startDetachedWork(stop.get_token(), [executor, stop, work = std::move(work), done = std::move(done)] {
        Result result{};
        std::exception_ptr failure;
        try {
            result = work(stop.get_token());
            // The work may return normally although a stop came late; its result is then treated
            // as cancelled.
            if (stop.stop_requested()) throw CancellationError();
        } catch (...) {
            // An exception must not leave the worker, so it travels to the main thread as a
            // pointer. The result stays default-constructed in that case, and `done` has to look
            // at the failure first.
            failure = std::current_exception();
        }
        executor->post([done, result = std::move(result), failure, stop]() mutable {
            // A stop can still arrive between the end of the work and this slice, so it is tested
            // once more right before the result is handed over.
            if (!failure && stop.stop_requested()) failure = std::make_exception_ptr(CancellationError());
            done(std::move(result), failure);
        });
    });
}

// Sums the encoded bytes, which is what the limit for one request is measured in.
std::size_t imageBytes(const std::vector<TessalImageAttachment>& images) {
    std::size_t total = 0;
    for (const auto& image : images) total += image.data.size();
    return total;
}

// Folders and images share the analysis budget of one request: a draft with both must
// leave room for the send's reserve and the fixed folder prompt, so that it can be sent.
bool foldersFitWithImages(const std::vector<TessalFolderAttachment>& folders, std::size_t imageCount) {
    // With one kind alone there is nothing to share; the limits for that kind are tested where the
    // drafts are merged.
    if (folders.empty() || imageCount == 0) return true;
    const std::size_t cost = TessalAttachmentsModel::folderAttachmentContext(folders).size() +
                             TessalConversationRequestContext::chatSystemPrompt().size() + kFolderSendReserve +
                             TessalAttachmentsModel::folderAttachmentAnalysisPrompt().size() +
                             TessalImageAttachment::estimatedContextTokens * imageCount;
    // A cost of exactly 24,000 still fits here, whereas the folder check in
    // finishComposerAttachments refuses a sum that reaches 24,000.
    return cost <= kFolderContextBudget;
}

// Malformed text gives an empty optional, which compares unequal to every real id. Callers rely on
// this: a bad token matches no draft and a bad id removes nothing.
std::optional<Uuid> parsedID(const QString& text) { return Uuid::parse(text.toStdString()); }

// Where no capture service was installed (no display session): capture needs one.
class UnavailableScreenshotCapture : public TessalScreenshotCapturing {
public:
    // Listing fails in the same way as capturing, and captureRaised, which is not overridden, ends
    // in `capture` and throws too.
    std::vector<TessalScreenshotSource> sources(std::stop_token) override { throw unavailable(); }
    std::string capture(const TessalScreenshotSource&, std::stop_token) override { throw unavailable(); }
    bool requestPermission() override { return false; }
    bool openPermissionSettings() override { return false; }
    bool canGrantPermission() const override { return false; }

private:
    static TessalScreenshotCaptureError unavailable() {
        return TessalScreenshotCaptureError(TessalScreenshotCaptureError::Kind::permissionRequired);
    }
};

}  // namespace

// `state_` is bound through `with_` because the parameter has already been moved from, so `with_`
// has to be initialized before `state_`.
TessalAttachmentsModel::TessalAttachmentsModel(TessalAttachmentsHost& host, Collaborators collaborators,
                                               QObject* parent)
    : QObject(parent), with_(std::move(collaborators)), host_(host), state_(*with_.state) {
    // The gates follow these: the drafts, the composer, the selection, the computer work,
    // the run, a scheduled run, the quit and the selected chat (its mode lock).
    const auto refresh = &TessalAttachmentsModel::refreshGates;
    // The scheduled run is optional, like the chat list below; the other collaborators are used
    // without a null test and must be present.
    if (with_.scheduledRun) connect(with_.scheduledRun, &TessalScheduledRunState::changed, this, refresh);
    connect(&state_, &TessalComposerAttachmentState::foldersChanged, this, refresh);
    connect(&state_, &TessalComposerAttachmentState::imagesChanged, this, refresh);
    connect(&state_, &TessalComposerAttachmentState::importingChanged, this, refresh);
    connect(with_.composer, &TessalComposerModel::changed, this, refresh);
    connect(with_.modelSelection, &TessalModelSelectionModel::changed, this, refresh);
    connect(with_.computerWork, &TessalAgentToolsModel::changed, this, refresh);
    connect(with_.quitState, &TessalQuitState::quitStarted, this, refresh);
    // This subscription is not a Qt connection that ends with the receiver, so the callback has to
    // test for itself whether the model still lives.
    with_.foregroundRun->subscribe([weak = QPointer(this)](auto) {
        if (weak) weak->refreshGates();
    });
    // Without a chat list the constructor ends here; a connection that does not need the list
    // belongs above this line.
    if (!with_.chats) return;
    connect(with_.chats, &TessalChatList::changed, this, refresh);
    connect(with_.chats, &TessalChatList::selectionChanged, this, refresh);
}

// The conditions shared by both gates. A running import closes them, so a second one cannot start
// through the gated entrances. For the same reason the finish methods test the mode and the quit
// directly: their own import still counts as running while they merge.
bool TessalAttachmentsModel::isOpen() const {
    return host_.isChatModeCompatible(with_.composer->mode()) && !with_.quitState->isQuitting() &&
           !with_.foregroundRun->isGenerating() && !with_.computerWork->isComputerWorkActive() &&
           !TessalScheduledRunState::running(with_.scheduledRun) && !with_.foregroundRun->isStoppingDevelopment() &&
           !with_.composer->isEditingQueuedMessage() && !state_.isImporting();
}

// Tells that at least one slot is free, not that a given number of images fits;
// importScreenshotImages compares the count itself.
bool TessalAttachmentsModel::canAttachScreenshots() const {
    const bool open = isOpen();
    return open && state_.screenshotDraft().images.size() < TessalImageAttachment::maximumCount;
}

bool TessalAttachmentsModel::canAttachFolders() const {
    const bool open = isOpen();
    return open && state_.folderAttachmentDraft().folders.size() < kMaximumFolders;
}

// Picks one of three hints from what the selected model reports. A model that lists "vision" gets
// the general hint, local or not. A remote model that lists other capabilities without it gets the
// request to choose another model. A model that is not found or reports nothing counts as unknown
// rather than unsuitable: remote gives the general hint, local the one about text being read on
// this computer.
std::string TessalAttachmentsModel::screenshotAnalysisHint() const {
    const auto profile = with_.modelSelection->activeConnectionProfile();
    const bool local =
        with_.modelSelection->isBuiltinConnection() || (profile && profile->kind == ModelProviderKind::ollama);
    // With no active profile the names are compared by the Ollama rule as well; for other
    // providers they must be identical.
    const bool ollamaNames = !profile || profile->kind == ModelProviderKind::ollama;
    const std::string& selected = with_.modelSelection->selectedModel();
    const LocalModel* entry = nullptr;
    for (const auto& model : with_.modelSelection->models()) {
        if (ollamaNames ? ModelCatalog::sameInstalledName(model.name, selected) : model.name == selected) {
            entry = &model;
            break;
        }
    }
    const std::string general = TessalAppText::string(
        "screenshotAnalysisHint",
        "Images use your selected mode and model, including when Auto is on. Choose a model that supports images.");
    auto localText = [] {
        return TessalAppText::string("screenshotLocalTextHint",
                                     "Ollama models without image support receive text read on this computer. Use a "
                                     "model with image support to analyze layout and visual details.");
    };
    if (entry && entry->capabilities && !entry->capabilities->empty()) {
        const auto& capabilities = *entry->capabilities;
        if (std::find(capabilities.begin(), capabilities.end(), "vision") != capabilities.end()) return general;
        if (local) return localText();
        return TessalAppText::string(
            "screenshotVisionRequired",
            "Choose a model that supports images. The selected model does not advertise vision support.");
    }
    return local ? localText() : general;
}

// Recognizes the line by comparing its whole text, so both keys and default texts must stay
// identical to those the finish methods set. A status from elsewhere in the application is left
// alone.
void TessalAttachmentsModel::clearAttachmentReadyStatus() {
    // An earlier import's "ready" line would contradict the refusal above it.
    const auto& status = with_.statusLines->status();
    if (status && (*status == TessalAppText::string("folderAttachmentReady", "Folder ready to analyze") ||
                   *status == TessalAppText::string("screenshotReadyToAnalyze",
                                                    "Image attached. Describe what to inspect, compare, explain, or "
                                                    "build, then send.")))
        with_.statusLines->setStatus(std::nullopt);
}

// Recomputes both gates and the hint together from current state, so it can be connected to many
// signals without knowing which of them fired. It runs inside the attachment state's own change
// signals.
void TessalAttachmentsModel::refreshGates() {
    state_.setGates(canAttachFolders(), canAttachScreenshots(), QString::fromStdString(screenshotAnalysisHint()));
}

void TessalAttachmentsModel::chooseFolderAttachment() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachFolders() || !ports_.chooseFolders) return;
    // Taken before the chooser opens, since the user may reset the draft while it is open; the
    // answer is compared with this token.
    const Uuid token = state_.folderAttachmentDraft().folderDraftToken;
    QPointer<TessalAttachmentsModel> weak(this);
    ports_.chooseFolders(TessalAppText::string("folderAttachmentChooseFolder", "Attach a folder…"),
                         [weak, token](std::vector<std::string> folders) {
                             if (weak) weak->answerFolderAttachmentChooser(token, folders);
                         });
}

// Only the draft is checked here. The gates may also have closed meanwhile, for instance because a
// run began, and importFolderAttachments tests them again.
void TessalAttachmentsModel::answerFolderAttachmentChooser(const Uuid& token, const std::vector<std::string>& folders) {
    // A reset while the chooser was open drops the choice.
    if (state_.folderAttachmentDraft().folderDraftToken != token || folders.empty()) return;
    importFolderAttachments(std::vector<std::filesystem::path>(folders.begin(), folders.end()));
}

void TessalAttachmentsModel::chooseScreenshotImages() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachScreenshots()) return;
    // The chooser is opened by whoever handles this signal. The token goes along as text and has
    // to come back unchanged in answerScreenshotImagesChooser.
    emit screenshotImagesChooserRequested(QString::fromStdString(state_.screenshotDraft().imageDraftToken.text()));
}

void TessalAttachmentsModel::answerScreenshotImagesChooser(const QString& token, const QStringList& files) {
    if (parsedID(token) != state_.screenshotDraft().imageDraftToken || files.isEmpty()) return;
    std::vector<std::filesystem::path> paths;
    for (const auto& file : files) {
        const QUrl url(file);
        paths.emplace_back(url.isLocalFile() ? url.toLocalFile().toStdString() : file.toStdString());
    }
    importScreenshotImages(paths);
}

void TessalAttachmentsModel::importFolderAttachments(const std::vector<std::filesystem::path>& folders) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachFolders() || folders.empty()) return;
    // The choice is taken whole or not at all: with three folders attached, choosing two more
    // makes five and is refused before a scan starts.
    if (state_.folderAttachmentDraft().folders.size() + folders.size() > kMaximumFolders) {
        with_.statusLines->setErrorMessage(
            TessalFolderAttachmentDraftError(TessalFolderAttachmentDraftError::Kind::tooMany).message());
        return;
    }
    // The paths are captured by value because the worker runs on after this call returns. A folder
    // that fails throws out of the loop, so the others chosen with it are not attached either.
    loadComposerAttachments([folders](std::stop_token stop) {
        TessalComposerAttachments result;
        for (const auto& folder : folders) result.folders.push_back(TessalFolderAttachmentLoader::load(folder, stop));
        return result;
    });
}

void TessalAttachmentsModel::importScreenshotImages(const std::vector<std::filesystem::path>& files) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachScreenshots() || files.empty()) return;
    // Refused up front to spare the decoding; finishScreenshotImages counts again against the
    // draft as it is by then.
    if (state_.screenshotDraft().images.size() + files.size() > TessalImageAttachment::maximumCount) {
        with_.statusLines->setErrorMessage(
            TessalShownText::key("screenshotAttachmentLimit", "Attach up to four images at a time."));
        clearAttachmentReadyStatus();
        return;
    }
    loadScreenshotImages([files](std::stop_token stop) {
        std::vector<TessalImageAttachment> images;
        for (const auto& file : files) images.push_back(TessalScreenshotImageLoader::load(file, stop));
        return images;
    });
}

// Starts an import that may bring folders, images or both, so one open gate is enough; what does
// not fit is refused on merging. Even a drop of images alone runs under the folder draft's token,
// loading flag and task.
void TessalAttachmentsModel::loadComposerAttachments(ComposerAttachmentLoader loader) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachFolders() && !canAttachScreenshots()) return;
    const Uuid token = state_.folderAttachmentDraft().folderDraftToken;
    // Set before the work starts: it makes the state count as importing, which closes the gates
    // until finishComposerAttachments clears it.
    state_.setFoldersLoading(true);
    with_.statusLines->setError(std::nullopt);
    std::stop_source stop;
    // Kept in the state so that the import can be stopped from there; the copy given to runImport
    // shares the same stop state.
    state_.folderAttachmentImportTask = stop;
    QPointer<TessalAttachmentsModel> weak(this);
    runImport<TessalComposerAttachments>(with_.executor, stop, std::move(loader),
                                         [weak, token](TessalComposerAttachments result, std::exception_ptr failure) {
                                             if (weak)
                                                 weak->finishComposerAttachments(token, std::move(result), failure);
                                         });
}

// The main-thread end of loadComposerAttachments: merge, report, then release the loading state.
// If the draft's token has changed, each of the three steps is skipped, so a late result neither
// lands in a newer draft nor ends the import that draft may be running.
void TessalAttachmentsModel::finishComposerAttachments(const Uuid& token, TessalComposerAttachments result,
                                                       std::exception_ptr failure) {
    auto* state = &state_;
    const auto current = [&] { return state->folderAttachmentDraft().folderDraftToken == token; };
    if (!failure && current() && !with_.quitState->isQuitting() && host_.isChatModeCompatible(with_.composer->mode())) {
        // Works on copies of the lists as they are now, not as they were at the start. An
        // attachment removed during the import stays removed, and a check that throws leaves the
        // draft untouched.
        auto folders = state->folderAttachmentDraft().folders;
        folders.insert(folders.end(), result.folders.begin(), result.folders.end());
        auto images = state->screenshotDraft().images;
        images.insert(images.end(), result.images.begin(), result.images.end());
        try {
            if (folders.size() > kMaximumFolders)
                throw TessalFolderAttachmentDraftError(TessalFolderAttachmentDraftError::Kind::tooMany);
            // Counts and byte totals include what was attached before, so images that were
            // acceptable one by one can still be refused together.
            if (images.size() > TessalImageAttachment::maximumCount ||
                imageBytes(images) > TessalImageAttachment::maximumRequestDataBytes)
                throw TessalScreenshotImportError(TessalScreenshotImportError::Kind::tooLarge);
            // Applies to folders without images too. The sum must stay below 24,000: with a system
            // prompt of 1,000 bytes, a block of 22,799 passes and one of 22,800 does not.
            if (folderAttachmentContext(folders).size() + TessalConversationRequestContext::chatSystemPrompt().size() +
                    kFolderContextReserve >=
                kFolderContextBudget)
                throw TessalFolderAttachmentDraftError(TessalFolderAttachmentDraftError::Kind::contextTooLarge);
            // Named after what this import brought: a folder, or only images.
            if (!foldersFitWithImages(folders, images.size()))
                throw TessalFolderAttachmentDraftError(
                    result.folders.empty() ? TessalFolderAttachmentDraftError::Kind::imageBesideFolders
                                           : TessalFolderAttachmentDraftError::Kind::folderBesideImages);
            // Read before the list is moved away on the next line.
            const bool hasFolders = !folders.empty();
            state->setFolders(std::move(folders));
            state->setImages(std::move(images));
            // The folder text is chosen when the merged draft holds a folder, even if this import
            // brought images beside an earlier one.
            with_.statusLines->setStatus(
                hasFolders ? TessalShownText::key("folderAttachmentReady", "Folder ready to analyze")
                           : TessalShownText::key("screenshotReadyToAnalyze",
                                                  "Image attached. Describe what to inspect, compare, "
                                                  "explain, or build, then send."));
        } catch (...) {
            // Puts a refused merge on the same path as a failed load, so both are reported below.
            failure = std::current_exception();
        }
    }
    // A cancelled import ends without a message, since a stop was asked for. While quitting,
    // nothing is reported either.
    if (failure && !isCancellation(failure) && current() && !with_.quitState->isQuitting()) {
        with_.statusLines->setErrorMessage(TessalScreenshotErrorPresentation::description(failure));
        clearAttachmentReadyStatus();
    }
    // Must also run after a failure or a cancellation; otherwise the state would go on importing
    // and the gates would stay shut.
    if (current()) {
        state->setFoldersLoading(false);
        state->folderAttachmentImportTask.reset();
    }
}

// Does not test the gate itself: importScreenshotImages and attachCapturedScreenshot do so before
// calling. It uses the image draft's token and task, separate from those of
// loadComposerAttachments, so resetting one draft's token leaves the other's import valid.
void TessalAttachmentsModel::loadScreenshotImages(ScreenshotImageLoader loader) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    const Uuid token = state_.screenshotDraft().imageDraftToken;
    state_.setImagesLoading(true);
    with_.statusLines->setError(std::nullopt);
    std::stop_source stop;
    state_.screenshotImportTask = stop;
    QPointer<TessalAttachmentsModel> weak(this);
    runImport<std::vector<TessalImageAttachment>>(
        with_.executor, stop, std::move(loader),
        [weak, token](std::vector<TessalImageAttachment> images, std::exception_ptr failure) {
            if (weak) weak->finishScreenshotImages(token, std::move(images), failure);
        });
}

// The counterpart of finishComposerAttachments for images alone, with the same rules for token,
// quit and mode. There is no try block here, so a refusal is built as an exception pointer instead
// of being thrown.
void TessalAttachmentsModel::finishScreenshotImages(const Uuid& token, std::vector<TessalImageAttachment> loaded,
                                                    std::exception_ptr failure) {
    auto* state = &state_;
    const auto current = [&] { return state->screenshotDraft().imageDraftToken == token; };
    if (!failure && current() && !with_.quitState->isQuitting() && host_.isChatModeCompatible(with_.composer->mode())) {
        auto images = state->screenshotDraft().images;
        images.insert(images.end(), loaded.begin(), loaded.end());
        if (images.size() > TessalImageAttachment::maximumCount ||
            imageBytes(images) > TessalImageAttachment::maximumRequestDataBytes) {
            failure = std::make_exception_ptr(TessalScreenshotImportError(TessalScreenshotImportError::Kind::tooLarge));
        } else if (!foldersFitWithImages(state->folderAttachmentDraft().folders, images.size())) {
            failure = std::make_exception_ptr(
                TessalFolderAttachmentDraftError(TessalFolderAttachmentDraftError::Kind::imageBesideFolders));
        } else {
            state->setImages(std::move(images));
            with_.statusLines->setStatus(TessalShownText::key(
                "screenshotReadyToAnalyze",
                "Image attached. Describe what to inspect, compare, explain, or build, then send."));
        }
    }
    if (failure && !isCancellation(failure) && current() && !with_.quitState->isQuitting()) {
        with_.statusLines->setErrorMessage(TessalScreenshotErrorPresentation::description(failure));
        clearAttachmentReadyStatus();
    }
    if (current()) {
        state->setImagesLoading(false);
        state->screenshotImportTask.reset();
    }
}

// Common end of a paste and a screen capture. The draft token is taken when the load starts, so a
// caller that waited for its bytes has to compare its own token first, as
// completeScreenshotCapture does.
void TessalAttachmentsModel::attachCapturedScreenshot(std::string bytes, std::string name) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachScreenshots()) return;
    loadScreenshotImages([bytes = std::move(bytes), name = std::move(name)](std::stop_token stop) {
        return std::vector<TessalImageAttachment>{TessalScreenshotImageLoader::load(bytes, name, stop)};
    });
}

void TessalAttachmentsModel::pasteScreenshotImage() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachScreenshots()) return;
    // A missing clipboard port and a clipboard without an image lead to the same message.
    auto bytes = ports_.clipboardImage ? ports_.clipboardImage() : std::nullopt;
    if (!bytes) {
        with_.statusLines->setErrorMessage(TessalShownText::key(
            "screenshotClipboardEmpty", "The clipboard does not contain an image. Copy an image, then try again."));
        return;
    }
    attachCapturedScreenshot(std::move(*bytes), TessalAppText::string("screenshotPastedImage", "Pasted screenshot"));
}

void TessalAttachmentsModel::openScreenshotPicker() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachScreenshots()) return;
    // Records which draft the picker was opened for, before the picker is shown and may read it. A
    // capture made for a draft that has since been reset can thus be told apart.
    state_.screenshotCaptureToken = state_.screenshotDraft().imageDraftToken;
    state_.setShowScreenshotPicker(true);
}

// Makes a new picker state at each call, with no QObject parent. The QML engine owns it and
// deletes it by garbage collection, so C++ code must neither delete it nor keep a plain pointer to
// it.
QObject* TessalAttachmentsModel::makeScreenshotPicker() {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    auto service = ports_.screenshotCapture;
    if (!service) service = std::make_shared<UnavailableScreenshotCapture>();
    auto* state = new TessalScreenshotPickerState(std::move(service), with_.executor);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::JavaScriptOwnership);
    return state;
}

// A capture counts only while the picker is shown and its token names the current image draft. A
// missing token is refused like a wrong one, and the gate is tested again in
// attachCapturedScreenshot.
void TessalAttachmentsModel::completeScreenshotCapture(std::string bytes, std::string name,
                                                       const std::optional<Uuid>& token) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!state_.showScreenshotPicker()) return;
    if (!token || *token != state_.screenshotDraft().imageDraftToken) return;
    attachCapturedScreenshot(std::move(bytes), std::move(name));
}

// The entrance for text and Qt types. A malformed token arrives in the other overload as a missing
// one and is refused there.
void TessalAttachmentsModel::completeScreenshotCapture(const QByteArray& bytes, const QString& name,
                                                       const QString& token) {
    completeScreenshotCapture(bytes.toStdString(), name.toStdString(), parsedID(token));
}

// Not tied to the gates, so it also works during an import. An unknown or malformed id matches
// nothing and the list is set again unchanged.
void TessalAttachmentsModel::removeFolderAttachment(const QString& id) {
    const auto target = parsedID(id);
    auto folders = state_.folderAttachmentDraft().folders;
    std::erase_if(folders, [&](const TessalFolderAttachment& folder) { return folder.id == target; });
    state_.setFolders(std::move(folders));
}

void TessalAttachmentsModel::removeScreenshot(const QString& id) {
    const auto target = parsedID(id);
    auto images = state_.screenshotDraft().images;
    std::erase_if(images, [&](const TessalImageAttachment& image) { return image.id == target; });
    state_.setImages(std::move(images));
}

// The result tells whether the drop was taken, not whether it could be attached: a folder or image
// that turns out unusable is reported later through the status lines. Nothing is shown for a drop
// refused here.
bool TessalAttachmentsModel::acceptComposerDrop(const std::vector<std::filesystem::path>& files,
                                                const std::vector<std::string>& images) {
    TESSAL_ASSERT_ON_MAIN(*with_.executor);
    if (!canAttachFolders() && !canAttachScreenshots()) return false;
    const std::size_t count = files.size() + images.size();
    if (count == 0 || count > kMaximumDropItems) return false;
    if (std::any_of(files.begin(), files.end(), [](const auto& file) { return !file.is_absolute(); })) return false;
    // Looked up here on the main thread; the worker gets the finished text.
    const std::string droppedName = TessalAppText::string("screenshotDroppedImage", "Dropped image");
    loadComposerAttachments([files, images, droppedName](std::stop_token stop) {
        TessalComposerAttachments result;
        // Dropped image data comes before dropped files in the result, and the draft keeps that
        // order. As with chosen folders, one unusable item drops the whole batch.
        for (const auto& bytes : images) {
            if (stop.stop_requested()) throw CancellationError();
            result.images.push_back(TessalScreenshotImageLoader::load(bytes, droppedName, stop));
        }
        for (const auto& file : files) {
            if (stop.stop_requested()) throw CancellationError();
            // A folder, or a link (which the folder scan refuses), goes to the folder scan.
            const auto status = safe_file::linkStatus(file);
            // A path whose status cannot be read falls through to the image loader, which reports
            // it as an invalid image.
            if (status && (S_ISDIR(status->st_mode) || S_ISLNK(status->st_mode)))
                result.folders.push_back(TessalFolderAttachmentLoader::load(file, stop));
            else
                result.images.push_back(TessalScreenshotImageLoader::load(file, stop));
        }
        return result;
    });
    return true;
}

bool TessalAttachmentsModel::acceptComposerDrop(const QList<QUrl>& urls, const QVariantList& images) {
    std::vector<std::filesystem::path> files;
    for (const auto& url : urls) {
        // One address that is not a local file refuses the whole drop, so nothing is fetched and
        // no part of the drop is taken.
        if (!url.isLocalFile()) return false;
        files.emplace_back(url.toLocalFile().toStdString());
    }
    std::vector<std::string> data;
    // An entry that does not convert to bytes gives an empty string, which the image loader
    // refuses.
    for (const auto& image : images) data.push_back(image.toByteArray().toStdString());
    return acceptComposerDrop(files, data);
}

// Wraps the folder contexts in one tagged block, separated by blank lines. No folders give an
// empty string instead of an empty block, so they cost nothing in the budget sums. The tags and
// line breaks are a format that attachedFolderNames, boundedFolderAttachmentContext and
// folderAttachmentReferenceContext search for literally.
std::string TessalAttachmentsModel::folderAttachmentContext(const std::vector<TessalFolderAttachment>& folders) {
    if (folders.empty()) return {};
    std::string block = "<attached-folders>\n";
    for (std::size_t index = 0; index < folders.size(); ++index) {
        if (index > 0) block += "\n\n";
        block += folders[index].context;
    }
    return block + "\n</attached-folders>";
}

// The text is translated and its length counts in foldersFitWithImages, so how much fits beside
// images can differ by language.
std::string TessalAttachmentsModel::folderAttachmentAnalysisPrompt() {
    return TessalAppText::string("folderAttachmentAnalysisPrompt",
                                 "Analyze the attached folders. Summarize their structure and the supplied file "
                                 "contents, identify issues, and suggest improvements. Clearly state any coverage "
                                 "limits.");
}

// Reads the folder names back from a block line by line. A block whose closing tag is missing is
// read to the end of the text, and text without an opening tag gives no names.
std::vector<std::string> TessalAttachmentsModel::attachedFolderNames(const std::string& context) {
    static constexpr std::string_view opening = "<attached-folders>";
    static constexpr std::string_view closing = "</attached-folders>";
    static constexpr std::string_view header = "Attached folder: ";
    const auto start = context.find(opening);
    if (start == std::string::npos) return {};
    const auto end = context.find(closing, start);
    const std::string_view block =
        std::string_view(context).substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::vector<std::string> names;
    // Header lines outside the excerpts only: a file's text could hold such a line too.
    int depth = 0;
    std::size_t at = 0;
    while (at < block.size()) {
        auto next = block.find('\n', at);
        // The last line may lack a line break. It then ends at the block's end, and `at` moves one
        // past that, which ends the loop.
        if (next == std::string_view::npos) next = block.size();
        const std::string_view line = block.substr(at, next - at);
        if (line == "<file-excerpt>") {
            ++depth;
        } else if (line == "</file-excerpt>") {
            // Held at zero because a stray closing tag would otherwise give -1; the next opening
            // tag would bring it back to 0, and lines inside that excerpt would pass for headers.
            depth = std::max(0, depth - 1);
        } else if (depth == 0 && line.starts_with(header)) {
            std::string_view quoted = line.substr(header.size());
            // At least two characters are needed, so that a lone quote is not taken for both the
            // opening and the closing one.
            if (quoted.size() >= 2 && quoted.front() == '"' && quoted.back() == '"')
                quoted = quoted.substr(1, quoted.size() - 2);
            std::string name;
            for (std::size_t index = 0; index < quoted.size(); ++index) {
                // Drops the backslash before a backslash or a quote and takes the next character
                // literally, so that an escaped quote becomes a plain one. Before another
                // character the backslash stays: \n remains two characters.
                if (quoted[index] == '\\' && index + 1 < quoted.size() &&
                    (quoted[index + 1] == '\\' || quoted[index + 1] == '"' || quoted[index + 1] == '\''))
                    ++index;
                name += quoted[index];
            }
            names.push_back(std::move(name));
        }
        at = next + 1;
    }
    return names;
}

// The largest block that the folder check in finishComposerAttachments accepts; the final 1 is
// there because that check refuses equality. With a prompt of 1,000 bytes this is 22,799. The
// arithmetic is unsigned, so the prompt must not exceed 23,799 bytes, or the result would wrap to
// a huge value.
std::size_t TessalAttachmentsModel::folderAttachmentContextBudget() {
    return kFolderContextBudget - TessalConversationRequestContext::chatSystemPrompt().size() - kFolderContextReserve -
           1;
}

// Returns a block within `limit` unchanged, and otherwise shortens it at the end of an excerpt,
// adds a notice and closes the block again. The part up to the first excerpts is kept whatever its
// size, so a small limit can be exceeded.
std::string TessalAttachmentsModel::boundedFolderAttachmentContext(const std::string& block, std::size_t limit) {
    if (block.size() <= limit) return block;
    static constexpr std::string_view closing = "\n</attached-folders>";
    static constexpr std::string_view omitted = "\n[further excerpts omitted: context limit]";
    static constexpr std::string_view excerptEnd = "\n</file-excerpt>\n";
    // Counts the occurrences that end at or before `end`, so a tag reaching beyond a possible cut
    // is left out.
    auto count = [&block](std::string_view what, std::size_t end) {
        std::size_t found = 0;
        for (auto at = block.find(what); at != std::string::npos && at + what.size() <= end;
             at = block.find(what, at + what.size()))
            ++found;
        return found;
    };
    // At least the first folder's opening, preamble and inventory are kept.
    static constexpr std::string_view excerpts = "\nText excerpts:\n";
    const auto first = block.find(excerpts);
    std::size_t cut = first == std::string::npos ? 0 : first + excerpts.size();
    // Then every whole excerpt that fits, cutting only where the excerpt tags pair up.
    for (auto at = block.find(excerptEnd, cut); at != std::string::npos; at = block.find(excerptEnd, at + 1)) {
        const std::size_t end = at + excerptEnd.size();
        // The notice and the closing tag take 62 bytes, so with a limit of 1,000 a cut may lie at
        // 938 at most. Later ends are larger still, hence the stop.
        if (end + omitted.size() + closing.size() > limit) break;
        // An excerpt's own text may contain such tags. Where the counts differ, the position may
        // lie inside an excerpt, so the earlier cut stands and the search goes on.
        if (count("<file-excerpt>", end) == count("</file-excerpt>", end)) cut = end;
    }
    return block.substr(0, cut) + std::string(omitted) + std::string(closing);
}

// Finds the folder block that later messages can refer back to: the one of the newest user message
// that has a complete block. `context` is keyed by the text of the message id.
std::optional<std::string> TessalAttachmentsModel::folderAttachmentReferenceContext(
    const std::vector<ChatMessage>& messages, const std::map<std::string, std::string>& context) {
    static constexpr std::string_view opening = "<attached-folders>";
    static constexpr std::string_view closing = "</attached-folders>";
    for (auto message = messages.rbegin(); message != messages.rend(); ++message) {
        if (message->role != "user") continue;
        const auto entry = context.find(message->id.text());
        if (entry == context.end()) continue;
        const auto start = entry->second.find(opening);
        if (start == std::string::npos) continue;
        const auto end = entry->second.find(closing, start + opening.size());
        // A block without its end is not used in part; the search goes on with older messages.
        if (end == std::string::npos) continue;
        // The length covers both tags: with the opening at 10 and the closing, 19 characters long,
        // at 50, it is 59. Text around the block is left out.
        return entry->second.substr(start, end + closing.size() - start);
    }
    return std::nullopt;
}

}  // namespace tessal
