#pragma once

// The application model's tool availability as the tools views read it: which project
// tools may run and from which chat a side chat may open, read afresh on every call.

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QVariantMap>

namespace tessal {

class TessalWorkspaceToolsAvailability : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WorkspaceToolsAvailability)
    QML_SINGLETON
public:
    using QObject::QObject;

    // {projectToolsEnabled, sideChatConversationID ("" for none)} of the AppModel `model`.
    Q_INVOKABLE QVariantMap read(QObject* model) const;
};

}  // namespace tessal
