/*
 * Runs one side chat: send() records a turn through the owner, a detached worker asks the
 * provider, and finish() saves the outcome and resets the session. Pieces of the answer cross from
 * the worker to the main thread through a token stream that batches them. Session state is touched
 * on the main thread, and work arriving there first checks owns(), so results of an ended answer
 * fall away. stop() finishes the answer at once instead of waiting for the worker.
 */
#include "TessalApp/SideChats/TessalSideChatSession.h"

#include <condition_variable>
#include <mutex>

#include "ModelDomain/Chat/TessalChatInferenceRequest.h"
#include "ModelDomain/Providers/TessalChatInference.h"
#include "Platform/BidiIsolation.h"
#include "Platform/Error.h"
#include "Platform/Task.h"
#include "Platform/Text.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/Basics/TessalLanguageChanges.h"
#include "TessalApp/Basics/TessalScreenshotErrorPresentation.h"
#include "TessalApp/SideChats/TessalSideChatsModel.h"
#include "TessalConversation/RequestContext/TessalConversationRequestContext.h"

namespace tessal {

// The queue between the provider's thread and the main thread: a push appends under the
// lock and posts one drain when none is pending; the drain hands the whole batch over as
// one piece, so that the record and its views change once per batch.
class TessalSideChatTokenStream : public std::enable_shared_from_this<TessalSideChatTokenStream> {
public:
    using Deliver = std::function<bool(const std::string& batch)>;

    // `deliver` returns false when the answer is no longer wanted, which ends the stream.
    TessalSideChatTokenStream(std::shared_ptr<MainExecutor> executor, Deliver deliver)
        : executor_(std::move(executor)), deliver_(std::move(deliver)) {}

    // Counts pieces, not bytes. If "He", "l" and "lo" arrive before the drain runs, pending_ is
    // "Hello", pushed_ has risen by 3 and one drain is posted.
    void push(std::string_view piece) {
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            if (ended_ || closed_) return;
            pending_.append(piece);
            ++pushed_;
            post = !drainPosted_;
            drainPosted_ = true;
        }
        // Posted outside the lock, so the executor is not entered with the mutex held. The
        // captured shared pointer keeps the stream alive until the drain has run.
        if (post) executor_->post([self = shared_from_this()] { self->drain(); });
    }
    // Refuses further pieces but lets the buffered ones still be delivered, unlike end().
    void close() {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    // From any thread: nothing more is delivered; buffered pieces are dropped.
    void end() {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            pending_.clear();
            consumed_ = pushed_;
        }
        consumedChanged_.notify_all();
    }
    // For the worker: until every piece was delivered or dropped; false when `cancel` came first.
    bool waitConsumed(std::stop_token cancel) {
        std::unique_lock lock(mutex_);
        return consumedChanged_.wait(lock, cancel, [this] { return ended_ || consumed_ == pushed_; });
    }

private:
    void drain() {
        std::string batch;
        std::size_t count = 0;
        {
            std::lock_guard lock(mutex_);
            // Cleared under the same lock that takes the batch: a piece pushed during delivery
            // then posts a drain of its own and is not stranded.
            drainPosted_ = false;
            if (ended_) return;
            batch.swap(pending_);
            // Fixed before delivery. With 5 pushed and 2 consumed it is 3; if 2 more arrive
            // meanwhile, consumed_ becomes 5 against 7 and the worker keeps waiting.
            count = pushed_ - consumed_;
        }
        // Runs without the lock, because delivery reaches code that may call end(), which takes
        // the same mutex. After such an end() the waiter passes on ended_, whatever the counts
        // say.
        const bool delivered = batch.empty() || deliver_(batch);
        {
            std::lock_guard lock(mutex_);
            consumed_ += count;
            if (!delivered) {
                ended_ = true;
                pending_.clear();
                consumed_ = pushed_;
            }
        }
        consumedChanged_.notify_all();
    }

    std::shared_ptr<MainExecutor> executor_;
    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable_any consumedChanged_;
    std::string pending_;
    bool drainPosted_ = false;
    bool closed_ = false;
    bool ended_ = false;
    std::size_t pushed_ = 0;
    std::size_t consumed_ = 0;
};

namespace {

TessalShownText saveFailedText() {
    return TessalShownText::key("headerSideChatSaveFailed", "Could not save this side chat. Your draft was preserved.");
}

}  // namespace

TessalSideChatSession::TessalSideChatSession(TessalSideChatContext context, TessalSideChatConfiguration configuration,
                                             TessalSideChatsModel* owner, std::shared_ptr<MainExecutor> executor,
                                             QObject* parent)
    : QObject(parent),
      context_(std::move(context)),
      configuration_(std::move(configuration)),
      owner_(owner),
      executor_(std::move(executor)) {
    // The texts are built when read, so a language change only has to make the views read them
    // again.
    connect(&TessalLanguageChanges::instance(), &TessalLanguageChanges::languageChanged, this, [this] {
        if (errorMessage_) emit errorMessageChanged();
        emit connectionLineChanged();
        emit whyNoSendChanged();
    });
}

// Ending the stream wakes a worker waiting in waitConsumed(). Closures still queued find their
// weak pointer null and do nothing.
TessalSideChatSession::~TessalSideChatSession() {
    if (generationTask_) generationTask_->cancel();
    if (tokens_) tokens_->end();
}

void TessalSideChatSession::setDraft(std::string draft) {
    if (draft == draft_) return;
    draft_ = std::move(draft);
    emit draftChanged();
    emit canSendChanged();
}

QString TessalSideChatSession::sourceTitle() const {
    return QString::fromStdString(text::oneLine(context_.sourceTitle));
}

QString TessalSideChatSession::connectionLine() const {
    return QString::fromStdString(configuration_.connection.name.text() + " \u00B7 " + configuration_.model);
}

// The owner's gate and the draft both have to allow it. A blank draft refuses here, yet
// whyNoSend() gives no reason for it.
bool TessalSideChatSession::canSend() const {
    if (isGenerating_ || !owner_) return false;
    if (!owner_->canSendSideChat(context_.conversationID)) return false;
    return !text::isWhitespaceOrEmpty(draft_);
}

QString TessalSideChatSession::whyNoSend() const {
    if (isGenerating_ || !owner_) return {};
    const auto refusal = owner_->sideChatSendRefusal(context_.conversationID);
    return refusal ? QString::fromStdString(refusal->text.text()) : QString();
}

// The comparison includes the generation's id, so a late closure of an earlier answer does not
// pass for the current one.
bool TessalSideChatSession::owns(const TessalSideChatResponse& response) const {
    return isGenerating_ && activeResponse_ == response;
}

// The draft is cleared only after the turn was recorded, so a prompt that is too long or could not
// be saved stays in the field.
void TessalSideChatSession::send() {
    if (!canSend() || !owner_) return;
    const std::string prompt = text::trimmed(draft_);
    // The limit is in bytes, so a letter such as "é" counts as two in UTF-8. A prompt of exactly
    // the limit passes.
    if (prompt.size() > maximumPromptBytes) {
        setErrorMessage(TessalShownText::key("statusMessageTooLong",
                                             "This message is too long for the local context window. Keep it under "
                                             "12 KB, or include a selected project file instead."));
        return;
    }
    const auto turn = owner_->beginSideChatTurn(context_, prompt);
    if (!turn) {
        setErrorMessage(saveFailedText());
        return;
    }
    setErrorMessage(std::nullopt);
    // Kept so that finish() can put the prompt back if the answer cannot be saved.
    pendingPrompt_ = prompt;
    setDraft({});
    // Must be set before generation starts: owns() needs both this and the generating flag, and
    // without them the worker's first check would fail.
    activeResponse_ = turn->response;
    setGenerating(true);
    startGeneration(*turn);
}

void TessalSideChatSession::startGeneration(const TessalSideChatTurn& turn) {
    const TessalSideChatResponse response = turn.response;
    // The worker merely carries this pointer along; it is examined in closures that run on the
    // main thread.
    QPointer<TessalSideChatSession> weak(this);
    tokens_ = std::make_shared<TessalSideChatTokenStream>(executor_, [weak, response](const std::string& batch) {
        if (!weak || !weak->owns(response) || !weak->owner_) return false;
        weak->owner_->appendSideChatToken(batch, response);
        return true;
    });
    // The session and the worker hold copies of one handle: stop() cancels through it, and the
    // worker marks it done.
    TessalRunHandle handle;
    generationTask_ = handle;
    startDetachedWork(
        handle.token(), [handle, stream = tokens_, weak, executor = executor_, turn, configuration = configuration_] {
            // Marks the handle done on whichever path the worker leaves, early return included.
            struct Done {
                TessalRunHandle handle;
                ~Done() { handle.markDone(); }
            } done{handle};
            const std::stop_token token = task::currentStopToken();
            bool proceed = false;
            try {
                // Asks the main thread whether the answer is still wanted before the provider is
                // called. A cancel during the hop leaves `proceed` false.
                proceed = callOnMain<bool>(*executor, token, [weak, response = turn.response] {
                    return weak && weak->owns(response) && weak->owner_ && !weak->owner_->isShuttingDown();
                });
            } catch (const CancellationError&) {
            }
            if (!proceed || !configuration.provider) {
                stream->end();
                return;
            }
            const TessalChatInferenceRequest request(
                configuration.model, turn.messages,
                {std::string(TessalConversationRequestContext::chatSystemPrompt()), configuration.effort});
            try {
                std::string answer = TessalChatInference::response(
                    *configuration.provider, request, [&stream](std::string_view piece) { stream->push(piece); });
                // Close, wait, then post: the streamed pieces have reached the record before
                // finish() runs. If a cancel cuts the wait short, the closure below sees the stop
                // request and leaves the outcome alone.
                stream->close();
                stream->waitConsumed(token);
                executor->post([weak, response = turn.response, answer = std::move(answer), token] {
                    if (!weak || !weak->owns(response) || token.stop_requested()) return;
                    if (text::isWhitespaceOrEmpty(answer))
                        weak->finish(response, std::nullopt, ResponseActivity::State::failed,
                                     TessalAppText::string("headerSideChatNoAnswer",
                                                           "The model returned an empty answer. Try again."));
                    else
                        weak->finish(response, answer, ResponseActivity::State::completed, std::nullopt);
                });
            } catch (...) {
                // The exception is carried to the main thread, where its description is made. A
                // cancel counts as stopped and shows no error; other failures count as failed.
                const std::exception_ptr failure = std::current_exception();
                stream->end();
                executor->post([weak, response = turn.response, failure, token] {
                    if (!weak || !weak->owns(response)) return;
                    if (token.stop_requested() || isCancellation(failure))
                        weak->finish(response, std::nullopt, ResponseActivity::State::stopped, std::nullopt);
                    else
                        weak->finish(response, std::nullopt, ResponseActivity::State::failed,
                                     TessalScreenshotErrorPresentation::description(failure));
                });
            }
        });
}

std::optional<TessalRunHandle> TessalSideChatSession::stop() {
    // Copied first because finish() resets generationTask_; the caller can use the handle to
    // follow the worker, which may still be running. It is empty if nothing was being generated.
    const auto handle = generationTask_;
    if (generationTask_) generationTask_->cancel();
    if (tokens_) tokens_->end();
    if (activeResponse_) finish(*activeResponse_, std::nullopt, ResponseActivity::State::stopped, std::nullopt);
    return handle;
}

void TessalSideChatSession::finish(const TessalSideChatResponse& response, const std::optional<std::string>& content,
                                   ResponseActivity::State state, const std::optional<std::string>& detail) {
    if (!owns(response)) return;
    // Without final content, the text streamed so far is looked up in the record, before the save
    // call, so it can still be shown if saving fails. The save itself receives `content`, not this
    // text.
    std::optional<std::string> answer = content;
    if (!answer && owner_)
        for (const auto& conversation : owner_->conversations())
            if (conversation.id == response.conversationID)
                for (const auto& message : conversation.messages)
                    if (message.id == response.messageID) answer = message.content;
    const bool saved = owner_ && owner_->finishSideChatResponse(response, content, state, detail);
    if (saved) {
        setUnsavedAnswer(std::nullopt);
    } else {
        // The prompt returns only to an empty field, so what the user typed during the answer is
        // not overwritten.
        if (draft_.empty() && pendingPrompt_) setDraft(*pendingPrompt_);
        setUnsavedAnswer(answer && !answer->empty() ? answer : std::nullopt);
    }
    pendingPrompt_.reset();
    // stop() passes a reference into activeResponse_, so `response` must not be read after this
    // reset. The resets come before setGenerating(false), whose listeners may already start the
    // next turn.
    activeResponse_.reset();
    generationTask_.reset();
    tokens_.reset();
    setGenerating(false);
    // After a completed or stopped answer `detail` is empty, which clears the error line.
    if (saved)
        setErrorMessage(detail);
    else
        setErrorMessage(saveFailedText());
}

// Compares the shown wording, so setting the same text again sends no signal, though the new value
// is still stored.
void TessalSideChatSession::setErrorMessage(std::optional<TessalShownText> message) {
    const bool same = message ? errorMessage() == message->text() : !errorMessage_;
    errorMessage_ = std::move(message);
    if (!same) emit errorMessageChanged();
}

void TessalSideChatSession::setUnsavedAnswer(std::optional<std::string> answer) {
    if (answer == unsavedAnswer_) return;
    unsavedAnswer_ = std::move(answer);
    emit unsavedAnswerChanged();
}

// Both canSend() and whyNoSend() depend on this flag, so their signals go out with it; the owner
// is told last.
void TessalSideChatSession::setGenerating(bool generating) {
    if (generating == isGenerating_) return;
    isGenerating_ = generating;
    emit isGeneratingChanged();
    emit canSendChanged();
    emit whyNoSendChanged();
    if (owner_) owner_->sideChatGeneratingChanged(context_.conversationID);
}

}  // namespace tessal
