#pragma once

// The selected chat's follow-up queue and what its views call: queuing a draft while a
// reply runs, the automatic delivery of one message per completed reply, edits,
// deletion, the order, steering a message into the running agent task, and the
// composer's suggested question. Main thread only.

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Uuid.h"
#include "TessalApp/Basics/TessalAnnouncedValues.h"
#include "TessalApp/Queue/TessalQueueHost.h"
#include "TessalApp/Queue/TessalQueueRecords.h"
#include "TessalApp/Queue/TessalQueuedMessagesModel.h"
#include "TessalConversation/History/TessalQueuedMessage.h"
#include "TessalConversation/Runs/TessalResponseIdentity.h"

namespace tessal {

class TessalScheduledRunState;

class MainExecutor;
class TessalChatHandoffFlow;
class TessalChatList;
class TessalComposerModel;
class TessalAgentToolsModel;
class TessalForegroundRun;
class TessalQuitState;
class TessalStatusLines;
struct TessalSteeringMessage;

class TessalQueueModel : public QObject {
    Q_OBJECT
    // The queued follow-ups as rows for the queue list.
    Q_PROPERTY(tessal::TessalQueuedMessagesModel* messages READ messages CONSTANT)
    // The rows' states by id (queuedMessageState of each) and composerSuggestionState(), as
    // last read, each announced only when it changed.
    Q_PROPERTY(QVariantMap rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(QVariantMap suggestion READ suggestion NOTIFY suggestionChanged)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalComposerModel* composer = nullptr;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalChatHandoffFlow* handoff = nullptr;
        TessalAgentToolsModel* computerWork = nullptr;
        // Whether a scheduled task's run executes; always the application's one value.
        const TessalScheduledRunState& scheduledRun;
    };

    TessalQueueModel(TessalQueueHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalQueuedMessagesModel* messages() const { return messages_; }
    QVariantMap rows() const { return announced(rowsValue); }
    QVariantMap suggestion() const { return announced(suggestionValue); }
    // Reads the announced values again and announces the ones that changed (a value never
    // asked for is not read). It follows its collaborators itself; the application adds
    // the send gates and the scheduled runs it asks its host about.
    void refresh();

    // The list follows the selected chat, on each change of the selection or of the chats
    // (a restore, a deletion).
    void followSelection();

    // What the send pipeline calls. A reply of the selected chat runs and nothing else
    // stands in the way of a follow-up.
    bool canAcceptFollowUp() const;
    void queueDraft(const std::string& prompt);
    // Writes the composer's draft into the message being edited.
    void saveQueuedMessageEdit();
    // Called at the end of every foreground response; `automaticallyContinue` only for
    // a completed one that opened no hand-off.
    void finishQueuedMessageRun(bool automaticallyContinue);
    void stopQueuedMessageDelivery();
    // The agent route's steering-applied callback, on the main thread.
    void acknowledgeSteering(const TessalSteeringMessage& message, const Uuid& generationID,
                             const Uuid& conversationID);

    bool canSteerQueuedMessage(const TessalQueuedMessage& message) const;
    void steerQueuedMessage(const Uuid& id);
    void editQueuedMessage(const Uuid& id);
    void deleteQueuedMessage(const Uuid& id);
    bool canReorderQueuedMessage(const Uuid& id) const;
    // True when the queue changed and was saved.
    bool moveQueuedMessage(const Uuid& moved, const Uuid& target, const Uuid& conversationID);
    // A /compact without focus that would summarise nothing new.
    bool isRedundantCompaction(const std::string& prompt) const;
    std::optional<TessalComposerSuggestion> composerSuggestion() const;
    void acceptComposerSuggestion(const TessalComposerSuggestion& suggestion);
    void useSuggestedQuestion(const std::string& question, const Uuid& messageID);

    // What the queue rows call, by id text.
    // {pending, generating, compaction, canSteer, canReorder, canMoveUp, canMoveDown, canEdit}
    Q_INVOKABLE QVariantMap queuedMessageState(const QString& id) const;
    Q_INVOKABLE void steerQueuedMessage(const QString& id);
    Q_INVOKABLE void deleteQueuedMessage(const QString& id);
    Q_INVOKABLE void editQueuedMessage(const QString& id);
    Q_INVOKABLE bool moveQueuedMessage(const QString& moved, const QString& target, const QString& conversationID);
    Q_INVOKABLE void moveQueuedMessageOneStep(const QString& id, int offset);
    // {text, messageID}, or empty texts when none is offered.
    Q_INVOKABLE QVariantMap composerSuggestionState() const;
    Q_INVOKABLE void acceptComposerSuggestion(const QString& text, const QString& messageID);
    // A drop of queued-message payloads ({conversationID, messageID}) on the row of
    // `targetID`: exactly one payload moves; true when the queue changed.
    Q_INVOKABLE bool dropQueuedMessages(const QVariantList& payloads, const QString& targetID);

signals:
    void rowsChanged();
    void suggestionChanged();
    // A chat's queue changed and was marked for saving; what derives from it reads it again.
    void savedStateChanged();
    // A suggested question became the draft.
    void suggestionTaken();

private:
    enum Value { rowsValue, suggestionValue, valueCount };
    QVariantMap current(Value which) const;
    const QVariantMap& announced(Value which) const;
    struct SteeringJob;
    void queueChanged(const Uuid& conversationID);
    void sendQueuedMessage(const TessalQueuedMessage& message, const Uuid& conversationID);
    void synchronizePendingSteering(const TessalResponseIdentity& identity);
    static void runSteeringOperation(const SteeringJob& job);

    TessalQueueHost& host_;
    Collaborators with_;
    TessalQueuedMessagesModel* messages_ = nullptr;
    TessalAnnouncedValues<QVariantMap, valueCount> announced_;
};

}  // namespace tessal
