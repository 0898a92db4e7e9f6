#pragma once

// Tells the chat menus that what they show may have changed: the chats, the selection,
// the sidebar's organisation, the composer and its attachments, a workspace load, the
// runs. One `changed` per turn of the event loop however many inputs moved; a menu reads
// `AppModel.chatMenu` again then, when it opens and when an entry is chosen.

#include <QObject>

namespace tessal {

class AppModel;

class TessalChatActionsState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int version READ version NOTIFY changed)
public:
    explicit TessalChatActionsState(AppModel& model);

    int version() const { return version_; }
    // Schedules one `changed` for this turn of the event loop.
    Q_SLOT void inputChanged();

signals:
    void changed();

private:
    int version_ = 0;
    bool queued_ = false;
};

}  // namespace tessal
