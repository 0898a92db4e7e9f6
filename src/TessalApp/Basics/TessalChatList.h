#pragma once

// The chats and which one is selected, shared by every feature that reads or writes them:
// the list in the history's order, lookups, and the signals that say it changed. The
// application model owns it and decides what a change marks for the next save (`Saves`);
// inserting, withdrawing and selecting a chat stay the application's, since each has side
// effects beyond the list. Main thread only.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Platform/Uuid.h"
#include "TessalConversation/History/Conversation.h"

namespace tessal {

class TessalChatList : public QObject {
    Q_OBJECT
public:
    // How the owner keeps the history: a chat reached for writing is marked for copying into
    // the next save; `requestSave` writes soon (at most every 250 ms), `save` at once. Both
    // write on a worker; `save` is false when the history takes no writes (it must be
    // protected), and a write that fails goes to the error line.
    struct Saves {
        std::function<void(const Uuid&)> markChanged;
        std::function<void()> requestSave;
        std::function<bool()> save;
    };

    explicit TessalChatList(QObject* parent = nullptr);
    void setSaves(Saves saves) { saves_ = std::move(saves); }

    const std::vector<Conversation>& chats() const { return chats_; }
    int count() const { return static_cast<int>(chats_.size()); }
    const Conversation* find(const Uuid& id) const;
    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    QString selectedIDText() const;
    const Conversation* selected() const;
    bool isSelected(const Uuid& id) const { return selectedID_ == id; }

    // A chat or one of its messages reached for writing, marked for the next save; null
    // when there is none. Say `announce(id)` once the change is made.
    Conversation* edit(const Uuid& id);
    ChatMessage* editMessage(const Uuid& conversationID, const Uuid& messageID);
    // Changes each time the chat is reached for writing (0: never): while it is the same,
    // so is the chat, so that a reader may keep what it derived from it.
    std::uint64_t revision(const Uuid& id) const {
        const auto found = revisions_.find(id);
        return found == revisions_.end() ? 0 : found->second;
    }
    // A chat's content changed: `chatChanged(id)`, then `changed()`.
    void announce(const Uuid& id);
    // The list itself changed (an order, a chat in or out).
    void announce() { emit changed(); }
    // The most recently updated chat first (ties keep their order), then `changed()`.
    void sortNewestFirst();
    bool save() { return saves_.save ? saves_.save() : false; }
    void requestSave() {
        if (saves_.requestSave) saves_.requestSave();
    }

    // The owner's: the list itself (no mark, no signal) and the selection (always signalled).
    std::vector<Conversation>& items() { return chats_; }
    void setSelectedID(std::optional<Uuid> id);

signals:
    void changed();
    void chatChanged(const Uuid& id);
    void selectionChanged();

private:
    std::vector<Conversation> chats_;
    std::optional<Uuid> selectedID_;
    Saves saves_;
    std::unordered_map<Uuid, std::uint64_t> revisions_;
    std::uint64_t lastRevision_ = 0;
};

}  // namespace tessal
