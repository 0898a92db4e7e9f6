/*
 * Keeps the state behind a picker of windows and displays: the listed sources, the selection, the
 * busy flags and the error line. Listing and capturing share one path, in which the service call
 * runs on a worker and returns a closure that the main executor applies to the state. Each
 * operation gets a new generation and stop source, so an answer that was overtaken or stopped is
 * dropped. Activation has to come first, because refreshes, permission requests and captures need
 * an active picker.
 */
#include "TessalApp/Attachments/TessalScreenshotPickerState.h"

#include <QPointer>
#include <QVariantMap>

#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"

namespace tessal {
namespace {

std::string captureErrorText(TessalScreenshotCaptureError::Kind kind) {
    switch (kind) {
        case TessalScreenshotCaptureError::Kind::permissionRequired:
            return TessalAppText::string("screenshotPermissionRequired",
                                         "Screen capture needs an X11 session. Log in with an X11 session, then "
                                         "refresh.");
        case TessalScreenshotCaptureError::Kind::sourceUnavailable:
            return TessalAppText::string("screenshotSourceUnavailable",
                                         "This window or display is no longer available. Refresh and choose it again.");
        case TessalScreenshotCaptureError::Kind::encodingFailed:
            return TessalAppText::string("screenshotEncodingFailed",
                                         "The screenshot could not be saved as an image. Try again.");
    }
    return {};
}

// Stores the kind and not a finished sentence, so the text can be made again after a language
// change.
TessalShownText shownCaptureError(TessalScreenshotCaptureError::Kind kind) {
    return TessalShownText::made([kind] { return captureErrorText(kind); });
}

}  // namespace

TessalScreenshotCaptureError::TessalScreenshotCaptureError(Kind kind) : Error(captureErrorText(kind)), kind_(kind) {}

TessalScreenshotPickerState::TessalScreenshotPickerState(std::shared_ptr<TessalScreenshotCapturing> service,
                                                         std::shared_ptr<MainExecutor> executor, QObject* parent)
    : QObject(parent), service_(std::move(service)), executor_(std::move(executor)) {
    // An error line is the only language-dependent text held here, so without one there is nothing
    // to announce.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (errorMessage_) emit changed();
    });
}

// Asks the worker to stop but does not wait for it. The worker holds its own reference to the
// service, and its late answer finds the QPointer empty.
TessalScreenshotPickerState::~TessalScreenshotPickerState() {
    if (operation_) operation_->request_stop();
}

// An empty id clears the selection. The id is not checked against the list here; canCapture() does
// that. An unchanged choice emits nothing.
void TessalScreenshotPickerState::selectSource(const QString& id) {
    std::optional<std::string> selected;
    if (!id.isEmpty()) selected = id.toStdString();
    if (selected == selectedSourceID_) return;
    selectedSourceID_ = std::move(selected);
    emit changed();
}

// True guarantees that the selected id is in sources_, which captureSelection() relies on when it
// dereferences its search result.
bool TessalScreenshotPickerState::canCapture() const {
    if (!isActive_ || isLoading_ || isCapturing_ || needsPermission_ || !selectedSourceID_) return false;
    return std::any_of(sources_.begin(), sources_.end(),
                       [this](const TessalScreenshotSource& source) { return source.id == *selectedSourceID_; });
}

// Retires the running operation. If a second refresh starts while the first is still listing, the
// first answer carries the old generation: it is not applied, and finish() leaves isLoading_ set
// for the second.
Uuid TessalScreenshotPickerState::replaceOperation() {
    if (operation_) operation_->request_stop();
    operation_.reset();
    generation_ = Uuid::random();
    return generation_;
}

bool TessalScreenshotPickerState::isCurrent(const Uuid& generation, const std::stop_token& stop) const {
    return isActive_ && generation_ == generation && !stop.stop_requested();
}

// An overtaken operation must not clear the flags of its successor. A cancelled one that is still
// current does pass, so the picker does not stay busy.
void TessalScreenshotPickerState::finish(const Uuid& generation) {
    if (generation_ != generation) return;
    operation_.reset();
    isLoading_ = false;
    isCapturing_ = false;
    emit changed();
}

void TessalScreenshotPickerState::activate() {
    // Has to precede refresh(), which returns at once while the picker is inactive.
    isActive_ = true;
    refresh();
}

void TessalScreenshotPickerState::deactivate() {
    isActive_ = false;
    // After this the running operation can no longer pass finish(), so both busy flags are cleared
    // by hand below. Sources, selection and error line are kept.
    replaceOperation();
    isLoading_ = false;
    isCapturing_ = false;
    emit changed();
}

// Runs `work` on a worker and the closure it returns, or `failed`, on the main executor. Callers
// set their busy flag first, so the signal below announces the flag and the cleared error
// together.
void TessalScreenshotPickerState::startOperation(const Uuid& generation, Work work, Failed failed) {
    errorMessage_.reset();
    // Copies of a stop source share one state, so a request made through operation_ is seen by the
    // worker and by the posted answer.
    std::stop_source stop;
    operation_ = stop;
    emit changed();
    QPointer<TessalScreenshotPickerState> weak(this);
    auto executor = executor_;
    startDetachedWork(stop.get_token(),
                      [weak, executor, stop, generation, work = std::move(work), failed = std::move(failed)] {
                          std::function<void()> apply;
                          std::exception_ptr failure;
                          try {
                              apply = work(stop.get_token());
                          } catch (...) {
                              // The exception is carried to the main executor, since `failed`
                              // changes the picker's state.
                              failure = std::current_exception();
                          }
                          executor->post([weak, stop, generation, apply = std::move(apply), failure, failed] {
                              if (!weak) return;
                              const bool stopped = stop.stop_requested() || isCancellation(failure);
                              if (!stopped && weak->isCurrent(generation, stop.get_token())) {
                                  if (failure)
                                      failed(failure);
                                  else
                                      apply();
                              }
                              // Tested again because applying a capture emits a signal, and a
                              // receiver may have deleted the picker.
                              if (weak) weak->finish(generation);
                          });
                      });
}

// Does nothing during a capture, but replaces a listing that is still running.
void TessalScreenshotPickerState::refresh() {
    if (!isActive_ || isCapturing_) return;
    const Uuid generation = replaceOperation();
    isLoading_ = true;
    // Cleared in advance; a listing that fails for lack of permission sets it again through
    // recordFailure().
    needsPermission_ = false;
    // The service is called in the capture list of the inner lambda, so it runs on the worker
    // while that lambda is built, and only the lambda's body waits for the main executor. Moving
    // the call into the body would block the main thread.
    startOperation(
        generation,
        [this, service = service_](std::stop_token stop) -> std::function<void()> {
            // Runs on the worker; the answer touches the state only on the main thread.
            return [this, listed = service->sources(stop)] {
                sources_ = listed;
                // The selection survives a refresh as long as its id is still listed.
                if (selectedSourceID_ && std::none_of(listed.begin(), listed.end(), [&](const auto& source) {
                        return source.id == *selectedSourceID_;
                    }))
                    selectedSourceID_.reset();
            };
        },
        [this](const std::exception_ptr& failure) {
            sources_.clear();
            selectedSourceID_.reset();
            recordFailure(failure, false);
        });
}

void TessalScreenshotPickerState::captureSelection() {
    if (!canCapture()) {
        // A busy picker ignores the request without a message, which also leaves an existing error
        // line as it is.
        if (isLoading_ || isCapturing_) return;
        errorMessage_ = TessalShownText::key("screenshotSelectionRequired", "Choose a window or display.");
        emit changed();
        return;
    }
    // Copied, so the worker does not read sources_, which belongs to the main thread.
    const TessalScreenshotSource source = *std::find_if(
        sources_.begin(), sources_.end(), [this](const auto& candidate) { return candidate.id == *selectedSourceID_; });
    const Uuid generation = replaceOperation();
    isCapturing_ = true;
    startOperation(
        generation,
        [this, service = service_, source](std::stop_token stop) -> std::function<void()> {
            // As in refresh(), the capture runs while this lambda is built. selectSource() remains
            // possible meanwhile, so the choice is compared again; if it changed, the image is
            // dropped without an error. The signal comes last, so no member is touched after a
            // receiver has run.
            return [this, source, png = service->capture(source, stop)] {
                // Delivered only while the same source is still listed and selected.
                const bool stillSelected = selectedSourceID_ == source.id &&
                                           std::find(sources_.begin(), sources_.end(), source) != sources_.end();
                if (stillSelected)
                    emit captured(QByteArray(png.data(), static_cast<qsizetype>(png.size())),
                                  QString::fromStdString(source.name));
            };
        },
        [this](const std::exception_ptr& failure) { recordFailure(failure, true); });
}

void TessalScreenshotPickerState::requestPermission() {
    if (!isActive_ || isLoading_ || isCapturing_) return;
    // On success the new listing clears needsPermission_; on refusal the flag is set and blocks
    // captures until the next refresh.
    if (service_->requestPermission()) {
        refresh();
        return;
    }
    needsPermission_ = true;
    errorMessage_ = shownCaptureError(TessalScreenshotCaptureError::Kind::permissionRequired);
    emit changed();
}

void TessalScreenshotPickerState::openPermissionSettings() {
    if (!isActive_) return;
    if (!service_->openPermissionSettings()) {
        errorMessage_ = shownCaptureError(TessalScreenshotCaptureError::Kind::permissionRequired);
        emit changed();
    }
}

// Sorts a failure by type by throwing it again, so `failure` must not be null; startOperation()
// calls the handler only when there is one. No signal is sent here because finish() follows and
// emits it.
void TessalScreenshotPickerState::recordFailure(const std::exception_ptr& failure, bool isCapture) {
    try {
        std::rethrow_exception(failure);
    } catch (const TessalScreenshotCaptureError& error) {
        if (error.kind() == TessalScreenshotCaptureError::Kind::permissionRequired) needsPermission_ = true;
        // The vanished source loses its selection, so another capture needs a new choice.
        if (error.kind() == TessalScreenshotCaptureError::Kind::sourceUnavailable) selectedSourceID_.reset();
        errorMessage_ = shownCaptureError(error.kind());
    } catch (...) {
        const std::string detail = errorSentence(failure);
        errorMessage_ =
            isCapture
                ? TessalShownText::format("screenshotCaptureFailed", "Could not capture this source. %@", {detail})
                : TessalShownText::format("screenshotLoadFailed", "Could not list capture sources. %@", {detail});
    }
}

QVariantList TessalScreenshotPickerState::sourceRows() const {
    QVariantList rows;
    for (const auto& source : sources_)
        rows.append(QVariantMap{{"id", QString::fromStdString(source.id)},
                                {"name", QString::fromStdString(source.name)},
                                {"isDisplay", std::holds_alternative<TessalScreenshotDisplayTarget>(source.target)}});
    return rows;
}

QString TessalScreenshotPickerState::selectedSourceIDText() const {
    // No selection reads as an empty string, the same value that selectSource() takes to clear it.
    return selectedSourceID_ ? QString::fromStdString(*selectedSourceID_) : QString();
}

QString TessalScreenshotPickerState::errorMessageText() const {
    return QString::fromStdString(errorMessage().value_or(""));
}

}  // namespace tessal
