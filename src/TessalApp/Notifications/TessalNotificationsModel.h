#pragma once

// The notification feed and its read state. This is the seam the notifications work
// fills; until then the feed is empty.

#include <QObject>

namespace tessal {

class TessalNotificationsModel : public QObject {
    Q_OBJECT
public:
    explicit TessalNotificationsModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void commitResponses() {}
    virtual void reloadReadState() {}

signals:
    void changed();
};

}  // namespace tessal
