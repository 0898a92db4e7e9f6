#pragma once

// The open project's side of agent runs: their development events (the inspector, the
// status line of the selected chat, the activity log, in that order) and reverting one
// recorded change. Main thread only.

#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "ModelDomain/Basics/DevelopmentEvent.h"
#include "Platform/Uuid.h"
#include "TessalApp/Activity/TessalTrackedRunEvent.h"
#include "TessalApp/Projects/TessalWorkspaceHost.h"

namespace tessal {

class MainExecutor;
class TessalActivityModel;
class TessalForegroundRun;
class TessalStatusLines;
class TessalWorkspaceInspectorState;
class TessalWorkspaceState;

class TessalWorkspaceModel : public QObject {
    Q_OBJECT
public:
    struct Collaborators {
        std::shared_ptr<MainExecutor> executor;
        std::shared_ptr<TessalForegroundRun> foregroundRun;
        TessalWorkspaceState* workspace = nullptr;
        TessalWorkspaceInspectorState* inspector = nullptr;
        TessalActivityModel* activity = nullptr;
        TessalStatusLines* statusLines = nullptr;
        TessalWorkspaceHost* host = nullptr;
    };

    explicit TessalWorkspaceModel(Collaborators collaborators, QObject* parent = nullptr);

    void handleDevelopmentEvent(const DevelopmentEvent& event, const Uuid& conversationID, const Uuid& messageID);
    // One drained batch of a run, in order: adjacent command output is one terminal append.
    void handleTrackedRunEvents(const std::vector<TessalTrackedRunEvent>& events, const Uuid& conversationID,
                                const Uuid& messageID);
    // Reverts one recorded change unless work runs; the result goes to the status or
    // error line.
    Q_INVOKABLE void revertChange(const QString& path) { revertChange(path.toStdString()); }
    void revertChange(const std::string& path);

private:
    bool workRuns() const;

    std::shared_ptr<MainExecutor> executor_;
    std::shared_ptr<TessalForegroundRun> foregroundRun_;
    TessalWorkspaceState* workspace_;
    TessalWorkspaceInspectorState* inspector_;
    TessalActivityModel* activity_;
    TessalStatusLines* statusLines_;
    TessalWorkspaceHost& host_;
};

}  // namespace tessal
