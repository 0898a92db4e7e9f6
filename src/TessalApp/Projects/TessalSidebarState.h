#pragma once

// The sidebar's organisation of projects, folders and chats. This is the seam the
// sidebar work fills; until then it is empty.

#include <QObject>

namespace tessal {

class TessalSidebarState : public QObject {
    Q_OBJECT
public:
    explicit TessalSidebarState(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};

}  // namespace tessal
