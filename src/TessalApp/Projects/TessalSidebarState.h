#pragma once

// The sidebar's organisation of projects, folders and chats; empty so far.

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
