#pragma once

// The task overview's operations: its snapshot of the selected chat (the project and its
// changes while the chat works in the open folder outside Chat mode, the latest reply,
// the images), and its shortcuts to the inspector, a created file and the activity
// panel, each only while the snapshot it was given still describes the screen. Main
// thread only.

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "Platform/MainExecutor.h"
#include "Platform/Uuid.h"
#include "TessalApp/Workspace/TessalTaskOverviewHost.h"
#include "TessalApp/Workspace/TessalTaskOverviewSnapshot.h"
#include "TessalApp/Workspace/TessalWorkspaceInspectorState.h"

namespace tessal {

class TessalAppNavigationState;
class TessalChatList;
class TessalComposerModel;
class TessalWorkspaceState;

class TessalTaskOverviewModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        TessalAppNavigationState* navigation = nullptr;
        TessalWorkspaceState* workspace = nullptr;
        TessalWorkspaceInspectorState* inspector = nullptr;
        TessalComposerModel* composer = nullptr;
        TessalChatList* chats = nullptr;
    };

    TessalTaskOverviewModel(TessalTaskOverviewHost& host, Collaborators collaborators, QObject* parent = nullptr);

    TessalTaskOverviewSnapshot snapshot() const;
    void openInspector(ProjectInspectorTab tab, const TessalTaskOverviewSnapshot& context);
    // A created file opens in the preview when listed, else among the changes.
    void openOutput(const std::string& path, const TessalTaskOverviewSnapshot& context);
    void openActivity(const TessalTaskOverviewSnapshot& context, const std::optional<Uuid>& subagentID);

private:
    TessalTaskOverviewHost& host_;
    std::shared_ptr<MainExecutor> executor_;
    TessalAppNavigationState* navigation_;
    TessalWorkspaceState* workspace_;
    TessalWorkspaceInspectorState* inspector_;
    TessalComposerModel* composer_;
    TessalChatList* chats_;
};

}  // namespace tessal
