#pragma once

// The side panel and the workspace tools: the panel shows while an activity is tracked,
// else the inspector outside Chat mode while the user keeps it open; its toggle; and what
// the workspace tools offer now. The window's gates read the first two after each change
// of the application's state. Main thread only.

#include <QObject>
#include <QString>
#include <memory>

#include "Platform/MainExecutor.h"
#include "TessalApp/Workspace/TessalWorkspacePanelHost.h"
#include "TessalApp/Workspace/TessalWorkspaceToolAvailability.h"

namespace tessal {

class TessalAppNavigationState;
class TessalChatList;
class TessalComposerModel;
class TessalQuitState;

class TessalWorkspacePanelModel : public QObject {
    Q_OBJECT
    // Each follows the navigation and the composer's mode and is announced only when it changed.
    Q_PROPERTY(bool inspectorVisible READ isInspectorVisible NOTIFY inspectorVisibleChanged)
    Q_PROPERTY(bool canToggleInspector READ canToggleInspector NOTIFY canToggleInspectorChanged)
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalAppNavigationState* navigation = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalChatList* chats = nullptr;
        TessalQuitState* quitState = nullptr;
    };

    TessalWorkspacePanelModel(TessalWorkspacePanelHost& host, Collaborators collaborators, QObject* parent = nullptr);

    bool isInspectorVisible() const;
    bool canToggleInspector() const;
    // Closes a tracked activity, else (outside Chat mode) opens or closes the inspector.
    Q_INVOKABLE void toggleInspector();
    TessalWorkspaceToolAvailability toolAvailability() const;
    // Outside Chat mode while not quitting.
    bool projectToolsEnabled() const;
    // "Model: %@. Effort: %@. Speed: %@." in the interface language.
    Q_INVOKABLE QString inferenceSelection(const QString& modelLabel, const QString& effortTitle,
                                           const QString& speedTitle) const;

signals:
    void inspectorVisibleChanged();
    void canToggleInspectorChanged();

private:
    void refreshInspectorGates();

    TessalWorkspacePanelHost& host_;
    std::shared_ptr<MainExecutor> executor_;
    TessalAppNavigationState* navigation_;
    TessalComposerModel* composer_;
    TessalChatList* chats_;
    TessalQuitState* quitState_;
    bool inspectorVisible_ = false;
    bool canToggleInspector_ = false;
};

}  // namespace tessal
