#pragma once

// The model behind one side chat's window: its draft, the one answer it may run at a
// time against its fixed connection, the last error and an answer that could not be
// saved. Each answer streams on a worker of its own through TessalChatInference; the
// text reaches the side chats' model in batches, one main-thread post at a time, and
// only while this session still owns the answer. The conversation record itself is the
// application model's, written through the side chats' model (SideChats/TessalSideChatsModel.cpp).

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <string>

#include "ModelDomain/Chat/ResponseActivity.h"
#include "Platform/MainExecutor.h"
#include "TessalApp/Basics/TessalAppText.h"
#include "TessalApp/SideChats/TessalSideChatRecords.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalSideChatsModel;
class TessalSideChatTokenStream;

class TessalSideChatSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString draft READ draftText WRITE setDraftText NOTIFY draftChanged)
    Q_PROPERTY(bool isGenerating READ isGenerating NOTIFY isGeneratingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool hasUnsavedAnswer READ hasUnsavedAnswer NOTIFY unsavedAnswerChanged)
    Q_PROPERTY(QString unsavedAnswer READ unsavedAnswerText NOTIFY unsavedAnswerChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    // Why no question can be sent now whatever the draft, in the interface language;
    // empty while one can, or while the answer runs (the button stops it then).
    Q_PROPERTY(QString whyNoSend READ whyNoSend NOTIFY whyNoSendChanged)
    Q_PROPERTY(QString sourceTitle READ sourceTitle CONSTANT)
    Q_PROPERTY(QString connectionLine READ connectionLine NOTIFY connectionLineChanged)
public:
    static constexpr std::size_t maximumPromptBytes = 12'000;

    TessalSideChatSession(TessalSideChatContext context, TessalSideChatConfiguration configuration,
                          TessalSideChatsModel* owner, std::shared_ptr<MainExecutor> executor,
                          QObject* parent = nullptr);
    ~TessalSideChatSession() override;

    const std::string& draft() const { return draft_; }
    void setDraft(std::string draft);
    bool isGenerating() const { return isGenerating_; }
    // The error as it reads now; kept as a shown text, so that it follows the language.
    std::optional<std::string> errorMessage() const {
        return errorMessage_ ? std::optional(errorMessage_->text()) : std::nullopt;
    }
    const std::optional<std::string>& unsavedAnswer() const { return unsavedAnswer_; }
    const TessalSideChatContext& context() const { return context_; }
    const TessalSideChatConfiguration& configuration() const { return configuration_; }
    const std::optional<TessalSideChatResponse>& activeResponse() const { return activeResponse_; }

    bool canSend() const;
    QString whyNoSend() const;
    // Sends the trimmed draft as the next question; every outcome shows in the properties.
    Q_INVOKABLE void send();
    // Ends the running answer as stopped; the handle of its worker, none when idle.
    std::optional<TessalRunHandle> stop();
    Q_INVOKABLE void stopAnswer() { (void)stop(); }
    bool owns(const TessalSideChatResponse& response) const;

    QString draftText() const { return QString::fromStdString(draft_); }
    void setDraftText(const QString& text) { setDraft(text.toStdString()); }
    QString errorMessageText() const { return QString::fromStdString(errorMessage().value_or("")); }
    bool hasUnsavedAnswer() const { return unsavedAnswer_.has_value(); }
    QString unsavedAnswerText() const { return QString::fromStdString(unsavedAnswer_.value_or("")); }
    // On one line, as every stored title is shown.
    QString sourceTitle() const;
    // "<connection> · <model>", in the interface language of the moment.
    QString connectionLine() const;

signals:
    void draftChanged();
    void isGeneratingChanged();
    void errorMessageChanged();
    void unsavedAnswerChanged();
    // The owner's gates may have changed as well; views read `canSend` again.
    void canSendChanged();
    void connectionLineChanged();
    // With every change of the gates and of the language.
    void whyNoSendChanged();

private:
    void finish(const TessalSideChatResponse& response, const std::optional<std::string>& content,
                ResponseActivity::State state, const std::optional<std::string>& detail);
    void setErrorMessage(std::optional<TessalShownText> message);
    void setUnsavedAnswer(std::optional<std::string> answer);
    void setGenerating(bool generating);
    void startGeneration(const TessalSideChatTurn& turn);

    TessalSideChatContext context_;
    TessalSideChatConfiguration configuration_;
    QPointer<TessalSideChatsModel> owner_;
    std::shared_ptr<MainExecutor> executor_;
    std::string draft_;
    bool isGenerating_ = false;
    std::optional<TessalShownText> errorMessage_;
    std::optional<std::string> unsavedAnswer_;
    std::optional<TessalSideChatResponse> activeResponse_;
    std::optional<TessalRunHandle> generationTask_;
    std::shared_ptr<TessalSideChatTokenStream> tokens_;
    std::optional<std::string> pendingPrompt_;
};

}  // namespace tessal
