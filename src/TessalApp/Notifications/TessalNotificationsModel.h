#pragma once

// The notification feed and its read state. So far the feed is empty and nothing is
// stored as read; the application model reads the feed and marks entries read only
// through the members below.

#include <QObject>
#include <vector>

#include "TessalApp/Notifications/TessalNotificationID.h"
#include "TessalApp/Notifications/TessalNotificationItem.h"

namespace tessal {

class TessalNotificationsModel : public QObject {
    Q_OBJECT
public:
    explicit TessalNotificationsModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void commitResponses() {}
    virtual void reloadReadState() {}

    // The current feed, all groups' entries in group order.
    virtual std::vector<TessalNotificationItem> items() const { return {}; }
    // Adds the identities to the read set and saves it; true when saved. No read state
    // is kept yet, so nothing is saved.
    virtual bool markRead(const std::vector<TessalNotificationID>& ids) {
        (void)ids;
        return false;
    }

signals:
    void changed();
};

}  // namespace tessal
