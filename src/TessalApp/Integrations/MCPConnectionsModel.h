#pragma once

// The MCP servers the user connected, their tool sessions and reviews. Shut-down
// disconnects every server; so far none connects.

#include <QObject>

namespace tessal {

class MCPConnectionsModel : public QObject {
    Q_OBJECT
public:
    explicit MCPConnectionsModel(QObject* parent = nullptr) : QObject(parent) {}

    virtual void shutdown() {}

signals:
    void changed();
};

}  // namespace tessal
