#pragma once

// The project inspector's data and the recorded command output. This is the seam the
// inspector work fills; until then it is empty.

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
