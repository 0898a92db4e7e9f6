#pragma once

// The selected chat's messages as rows for the transcript views. It reads the messages
// where the application model keeps them; the application model tells it when rows
// were added or removed, when a message changed, and when the selection changed (the
// one reset). Streamed text is flushed once per token batch. For other chats' messages
// read the conversation records themselves.

#include <QAbstractListModel>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ModelDomain/Chat/ChatMessage.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalConversationMessagesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        MessageIDRole = Qt::UserRole + 1,
        RoleRole,
        ContentRole,
        IsResponseActivityLiveRole,
        LatestActivityTitleRole,
        LatestActivityDetailRole,
        ActivityStateRole,
        DevelopmentTaskFilenameRole,
        ImageCountRole,
        SuggestedQuestionsRole,
        // The reply's ResponseActivity as a QVariant, invalid without one.
        ActivityRole,
        // [{id, name, mimeType}] of the message's images.
        ImagesRole,
        // The names of the folders that went with a user message.
        FoldersRole,
    };

    struct Source {
        // The selected chat's messages, or null when none is selected.
        std::function<const std::vector<ChatMessage>*()> messages;
        // Whether a working activity still has a live run.
        std::function<bool(const ChatMessage&)> isLive;
        // Runs a closure after the current one on the main thread.
        std::function<void(std::function<void()>)> post;
        // The names of the folders attached to a message; none when absent.
        std::function<std::vector<std::string>(const ChatMessage&)> folderNames;
    };

    explicit TessalConversationMessagesModel(Source source, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(ids_.size()); }

    // The selection changed: the one reset.
    void reload();
    // Rows were appended or removed (anywhere): inserts and removals, never a reset
    // unless the list was reordered.
    void synchronize();
    // A message's activity or other fields changed: every role of its row, now.
    void messageChanged(const Uuid& messageID);
    // Streamed text: the row is marked and one flush runs after the current closure. The
    // flush reports the text roles, and the activity's roles too when `activityChanged`
    // (the first piece records "Writing the response").
    void contentChanged(const Uuid& messageID, bool activityChanged = false);
    // The first piece of a reply: reported at once with whatever else waits for the flush,
    // in the turn that brings it, so that it shows in the same frame as the reply's
    // activity updates queued before it instead of a frame after them.
    void firstContentArrived(const Uuid& messageID);
    // A new entry in a running reply's activity log: the activity's roles in the same
    // flush, so that the events of one turn rebuild the reply's digest once.
    void activityChanged(const Uuid& messageID);
    // Whether a change of `roles` is streamed text alone (the text and display roles), as a
    // flush reports it; listeners skip what text cannot move.
    static bool onlyTextChanged(const QList<int>& roles, int contentRole = ContentRole) {
        return !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [contentRole](int role) {
            return role == contentRole || role == Qt::DisplayRole;
        });
    }
    // Whether a change of `roles` is only what a flush reports (streamed text and new log
    // entries), which moves no row's place in time.
    static bool onlyFlushedRolesChanged(const QList<int>& roles) {
        return !roles.isEmpty() && std::all_of(roles.begin(), roles.end(), [](int role) {
            return role == ContentRole || role == Qt::DisplayRole || role == LatestActivityTitleRole ||
                   role == LatestActivityDetailRole || role == ActivityRole;
        });
    }
    // Whether runs are live changed: the live role of every row that can be live (its
    // activity working; `isLive` is false for any other).
    void livenessChanged();

signals:
    void countChanged();

private:
    const ChatMessage* message(int row) const;
    int rowOf(const Uuid& messageID) const;
    enum Pending { pendingText = 1, pendingActivity = 2 };
    void mark(const Uuid& messageID, int pending);
    void flush();

    Source source_;
    std::vector<Uuid> ids_;
    // Rows waiting for the flush, with what changed (Pending flags).
    std::map<Uuid, int> pendingContent_;
    bool flushPosted_ = false;
    std::shared_ptr<bool> lifetime_ = std::make_shared<bool>(true);
};

}  // namespace tessal
