#pragma once

// The composer's state: the draft, the mode and effort of the next message, whether
// follow-ups queue or steer, and the bookkeeping of a queued message being edited. It
// holds state and the mode rule only; the application model decides when anything is
// sent, queued or delivered. Main thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "ModelDomain/Basics/AgentEffort.h"
#include "Platform/UserDefaults.h"
#include "Platform/Uuid.h"
#include "TessalApp/Basics/ComposerMode.h"
#include "TessalApp/Composer/TessalComposerViewState.h"
#include "TessalConversation/History/TessalQueuedMessage.h"
#include "TessalConversation/Runs/TessalRunHandle.h"

namespace tessal {

class TessalComposerModel : public QObject {
    Q_OBJECT
    // Each value on its own signal, emitted when it changed: a view that shows the mode is
    // not woken by every keystroke in the draft.
    Q_PROPERTY(QString draft READ draftText WRITE setDraftText NOTIFY draftChanged)
    // "Agent", "Plan" or "Chat"; views change it through the application model.
    Q_PROPERTY(QString mode READ modeText NOTIFY modeChanged)
    // The raw effort: "auto", "quick", "balanced", ...
    Q_PROPERTY(QString effort READ effortText NOTIFY effortChanged)
    Q_PROPERTY(bool queueMessages READ queueMessages WRITE setQueueMessages NOTIFY queueMessagesChanged)
    Q_PROPERTY(bool isEditingQueuedMessage READ isEditingQueuedMessage NOTIFY editingQueuedMessageChanged)
    Q_PROPERTY(QString editingQueuedMessageID READ editingQueuedMessageIDText NOTIFY editingQueuedMessageChanged)
    // What the composer's controls show that is derived from the rest of the application
    // (its project menu and model label), each value on its own signal.
    Q_PROPERTY(tessal::TessalComposerViewState* view READ view CONSTANT)
public:
    static constexpr const char* queueMessagesKey = "queueFollowUpMessages";

    // Reads "queueFollowUpMessages" (true unless a Boolean false is stored); writes nothing.
    explicit TessalComposerModel(std::shared_ptr<UserDefaults> defaults, QObject* parent = nullptr);

    // Owned by the composer; its sources are the application's to set.
    TessalComposerViewState* view() const { return view_; }

    const std::string& draft() const { return draft_; }
    void setDraft(std::string draft);
    QString draftText() const { return QString::fromStdString(draft_); }
    void setDraftText(const QString& draft) { setDraft(draft.toStdString()); }

    ComposerMode mode() const { return mode_; }
    QString modeText() const;
    // The mode rule: an assignment the hook refuses is reverted, and `didChangeMode`
    // runs after a change that stands. True when the assigned mode stands.
    bool setMode(ComposerMode mode);

    AgentEffort effort() const { return effort_; }
    void setEffort(AgentEffort effort);
    QString effortText() const;

    bool queueMessages() const { return queueMessages_; }
    // Stores the value, also when it is unchanged.
    void setQueueMessages(bool queue);

    const std::optional<Uuid>& editingQueuedMessageID() const { return editingQueuedMessageID_; }
    bool isEditingQueuedMessage() const { return editingQueuedMessageID_.has_value(); }
    QString editingQueuedMessageIDText() const;
    const std::string& draftBeforeQueueEdit() const { return draftBeforeQueueEdit_; }
    const std::set<Uuid>& pendingSteeringIDs() const { return pendingSteeringIDs_; }
    void setPendingSteeringIDs(std::set<Uuid> ids);

    // Loads a queued message into the draft, keeping the user's own draft aside; the
    // caller checks that no edit is in progress.
    void beginQueuedMessageEdit(const TessalQueuedMessage& message);
    // Brings the user's own draft back; nothing when no edit is in progress.
    void cancelQueuedMessageEdit();

    // The task that will send the next queued message; cancelling stops it. Each start
    // and each cancel bumps the delivery number: a posted delivery runs only while the
    // number it carries is still the current one.
    std::optional<TessalRunHandle> queuedMessageDrainTask;
    void cancelQueuedMessageDrainTask();
    std::uint64_t startQueuedMessageDelivery();
    std::uint64_t queuedMessageDeliveryNumber() const { return queuedMessageDelivery_; }

    std::function<bool(ComposerMode)> isModeCompatible = [](ComposerMode) { return true; };
    std::function<void()> didChangeMode = [] {};

signals:
    // Any assignment of the composer's state, also one that leaves a value as it was;
    // what derives from several of its values follows this.
    void changed();
    void draftChanged();
    void modeChanged();
    void effortChanged();
    void queueMessagesChanged();
    // The message being edited (and so isEditingQueuedMessage) changed.
    void editingQueuedMessageChanged();

private:
    void assignMode(ComposerMode mode);
    // Emits `changed` and the signal of each value that differs from `before`.
    struct Values;
    Values values() const;
    void announce(const Values& before);

    std::shared_ptr<UserDefaults> defaults_;
    TessalComposerViewState* view_ = nullptr;
    std::string draft_;
    bool queueMessages_ = true;
    std::optional<Uuid> editingQueuedMessageID_;
    std::set<Uuid> pendingSteeringIDs_;
    ComposerMode mode_ = ComposerMode::agent;
    AgentEffort effort_ = AgentEffort::automatic;
    std::string draftBeforeQueueEdit_;
    bool revertingMode_ = false;
    std::uint64_t queuedMessageDelivery_ = 0;
};

}  // namespace tessal
