#pragma once

// The notification feed and its read state; the feed is empty so far.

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
