#pragma once

// The project inspector's data: the development workspace's files and changes, the
// selected file and change, and the file preview. The workspace operations of the
// application model fill it; the inspector views show it.

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "Development/Workspace/DevelopmentWorkspace.h"
#include "Platform/Uuid.h"

namespace tessal {

class TessalWorkspaceInspectorState : public QObject {
    Q_OBJECT
public:
    explicit TessalWorkspaceInspectorState(QObject* parent = nullptr) : QObject(parent) {}

    std::vector<DevelopmentFile> developmentFiles;
    std::vector<DevelopmentChange> developmentChanges;
    std::optional<std::string> selectedProjectFilePath;
    std::string projectFilePreview;
    std::optional<std::string> selectedChangePath;
    // Names the current file preview.
    Uuid projectPreviewID = Uuid::random();

    // Tells the views that the fields above changed.
    void publish() { emit changed(); }

signals:
    void changed();
};

}  // namespace tessal
