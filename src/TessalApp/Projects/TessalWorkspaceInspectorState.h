#pragma once

// The project inspector's data and the recorded command output; empty so far.

#include <QObject>

namespace tessal {

class TessalWorkspaceInspectorState : public QObject {
    Q_OBJECT
public:
    explicit TessalWorkspaceInspectorState(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void changed();
};

}  // namespace tessal
